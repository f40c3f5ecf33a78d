// Where PreferenceStore keeps its values: opening and closing the settings database in the data
// folder. Services::Start and Stop call these; tests call them to simulate a restart.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kovra::PreferenceStorage {

// Opens (or creates) the database file and loads every stored value. A file that is not a
// readable settings database is renamed aside with a time stamp and an error line, and the
// store starts empty. False when no file could be opened at all: the store then runs in memory
// and every Save fails with an error line. Drops pending changes of a previous open. A folder or
// file the process may not write is opened read-only: the stored values are used, an error line
// says saves will fail, and every Save fails with an error line.
bool Open(const std::string& path);
// Opens an existing file read-only for listing (`kovra prefs`): checks and loads it, never sets
// it aside, never changes its journal mode or anything else. False with an error line when it
// cannot be read as a settings file.
bool OpenForListing(const std::string& path);
// Closes the database without saving; pending changes are dropped.
void Close();
bool IsOpen();
// Called after every committed save: tests look at each state a kill could leave on disk.
void SetAfterCommit(std::function<void()> observer);
bool IsReadOnly();

// Durability: a save that returned is in the OS's file cache (a killed or crashed process keeps
// it); a thread of the store flushes it to the disk (a power loss keeps it too) at most
// SYNC_DELAY after the first save not yet flushed, one flush for a burst, and once more when the
// store closes.
constexpr std::chrono::milliseconds SYNC_DELAY{100};
// The delay of the stores opened from now on (tests: a long one holds every flush back). Zero:
// no thread, every save waits for the disk itself (as in a build without journal files).
void SetSyncDelay(std::chrono::milliseconds delay);
// Flush now, without waiting for it (the game goes to the background).
void SyncSoon();
struct SyncCounts {
    uint64_t committed = 0;  // saves since the open
    uint64_t durable = 0;    // of those, flushed to the disk
    uint64_t syncs = 0;      // flushes
    uint64_t checkpoints = 0;
    std::chrono::steady_clock::duration longestWait{};  // from a save to the end of its flush
    bool flushedBySaves = false;                        // no flushing thread: every save waits for the disk itself
};
SyncCounts Syncs();

}  // namespace kovra::PreferenceStorage
