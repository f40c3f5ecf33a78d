// The settings store's durability thread: a save commits to the journal in the OS's file cache on
// the main thread (it survives a killed process at once); this thread, on a connection of its
// own, moves it into the settings file and flushes it to the disk (it survives a power loss)
// within `delay` of the first save not yet flushed, one flush for a burst of saves.
// PreferenceStore owns it; Committed, SyncSoon and the destructor are called on the main thread
// only, Counts from any thread. It never touches anything but the settings file.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sqlite3;

namespace kovra {

class PreferenceSyncWorker {
public:
    struct Counts {
        uint64_t committed = 0;    // saves handed over
        uint64_t durable = 0;      // of those, flushed to the disk
        uint64_t syncs = 0;        // flushes done
        uint64_t checkpoints = 0;  // journal moved into the settings file
        // The longest time from a commit to the end of the flush that took it.
        std::chrono::steady_clock::duration longestWait{};
    };

    // How long the journal of the settings file at `dbPath` may grow: past `checkpointBytes` the
    // thread moves it into the file (1 MiB, a sixteenth of a small volume), and a burst of saves
    // that could fill half of that is flushed without waiting for the delay. On a volume whose
    // sixteenth is under the 64 KiB a journal is cut back to (`fits` false) there is no room for
    // several saves in it: there every save flushes itself and the thread is not started.
    struct JournalLimits {
        long long checkpointBytes = 0;
        uint64_t burstCommits = 0;
        bool fits = true;
    };
    static constexpr long long KEPT_BYTES = 64 << 10;  // the journal_size_limit of the settings
    static JournalLimits LimitsFor(const std::string& dbPath);

    // Starts the thread; null (with an error line) when it cannot be started, and the caller
    // then keeps its saves durable itself.
    static std::unique_ptr<PreferenceSyncWorker> Start(const std::string& dbPath, std::chrono::milliseconds delay);
    // Flushes what is not flushed yet (the final sync at shutdown: this waits for the disk),
    // then ends the thread.
    ~PreferenceSyncWorker();
    PreferenceSyncWorker(const PreferenceSyncWorker&) = delete;
    PreferenceSyncWorker& operator=(const PreferenceSyncWorker&) = delete;

    // A save was committed: flush it within the delay.
    void Committed();
    // Flush now (the game is going to the background), without waiting for it.
    void SyncSoon();
    Counts Current() const;

private:
    PreferenceSyncWorker(std::string dbPath, std::chrono::milliseconds delay);
    void Run();
    // One flush on the thread's own connection: true once every commit made before it is on the disk.
    bool SyncOnce();
    bool OpenConnection();
    void CloseConnection();

    using Clock = std::chrono::steady_clock;
    const std::string path_;
    const std::chrono::milliseconds delay_;
    const JournalLimits limits_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Counts counts_;
    std::optional<Clock::time_point> waitingSince_;  // the first commit not yet taken by a flush
    uint64_t taken_ = 0;                             // commits taken by the last flush begun
    bool now_ = false;
    bool stop_ = false;
    Clock::time_point failedAt_{};

    // The thread's own.
    sqlite3* db_ = nullptr;
    bool folderSynced_ = false;
    int failures_ = 0;           // failed flushes in a row
    bool checkpointed_ = false;  // by the last flush
    std::string lastError_;
    std::thread thread_;
};

}  // namespace kovra
