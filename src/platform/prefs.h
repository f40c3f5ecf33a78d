// PreferenceStore: the stored settings. Integers and texts by key, kept in SQLite in the data
// folder. Writes live in memory until Save(); a Save() that returned true survives a crash or a
// kill right after it, and a power loss from a moment (a tenth of a second) later: the disk is
// flushed off the main thread. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace kovra {

class PreferenceStore {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    // Adds to a counter (saturating at the int range). The stored value is read and added to
    // inside the next save's transaction, so that a value another writer saved meanwhile is added
    // to rather than overwritten; `valueIfMissing` counts when nothing is stored. GetInt shows
    // the sum at once.
    static void AddInt(const std::string& key, int delta, int valueIfMissing = 0);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    // Writes every pending change in one transaction. False (with an error line) when the disk
    // refused it; the pending changes are kept and retried by the next save. While a Together
    // lives, Save() only marks the changes for its end and returns true.
    static bool Save();
    // Writes that belong together (a purchase: unlock, pay, select) reach the disk in one
    // transaction or not at all: every Save() made while one lives waits for its end, which saves
    // once. Nests; the outermost one saves.
    class Together {
    public:
        Together();
        ~Together();
        Together(const Together&) = delete;
        Together& operator=(const Together&) = delete;
    };
    // Every stored key with its value as text, sorted by key (for `kovra prefs`).
    static std::vector<std::pair<std::string, std::string>> Dump();
};

}  // namespace kovra
