// The flush is an fsync of the journal (write-ahead log) through this thread's own connection: a
// commit's frames in it are then on the disk. Moving them into the settings file (a checkpoint)
// is done only once the journal has grown: the next commit after a complete checkpoint starts the
// journal over and flushes its new header on the committing thread, so a checkpoint after every
// save would put an fsync back on the main thread.
#include "engine/services/PreferenceSyncWorker.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/services/VolumeSize.h"
#include "platform/log.h"

namespace kovra {
namespace {

// The journal is moved into the settings file once it passes this size (a few hundred saves);
// on a small volume at a sixteenth of the volume, so that it never eats the room saves need.
constexpr long long CHECKPOINT_BYTES = 1 << 20;
constexpr long long PAGE_BYTES = 4096;  // a save writes a page or two
constexpr std::chrono::milliseconds RETRY_MAX{2000};

bool SyncFolder(const std::string& dbPath) {
    std::string folder = std::filesystem::path(dbPath).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace

PreferenceSyncWorker::JournalLimits PreferenceSyncWorker::LimitsFor(const std::string& dbPath) {
    long long share = CHECKPOINT_BYTES;
    if (uint64_t volume = VolumeSizeOf(dbPath)) share = static_cast<long long>(volume / 16);
    long long checkpoint = std::clamp(share, KEPT_BYTES, CHECKPOINT_BYTES);
    return {checkpoint, static_cast<uint64_t>(checkpoint / (2 * PAGE_BYTES)), share >= KEPT_BYTES};
}

std::unique_ptr<PreferenceSyncWorker> PreferenceSyncWorker::Start(const std::string& dbPath,
                                                                  std::chrono::milliseconds delay) {
    std::unique_ptr<PreferenceSyncWorker> worker(new PreferenceSyncWorker(dbPath, delay));
    try {
        worker->thread_ = std::thread([w = worker.get()] { w->Run(); });
    } catch (const std::system_error& e) {
        Log::Error(std::string("PreferenceStore: cannot start the thread that flushes saves to the disk (") + e.what() +
                   "); every save waits for the disk instead");
        return nullptr;
    }
    return worker;
}

PreferenceSyncWorker::PreferenceSyncWorker(std::string dbPath, std::chrono::milliseconds delay)
    : path_(std::move(dbPath)), delay_(delay), limits_(LimitsFor(path_)) {}

PreferenceSyncWorker::~PreferenceSyncWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PreferenceSyncWorker::Committed() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        ++counts_.committed;
        if (!waitingSince_) {
            waitingSince_ = Clock::now();
            wake = true;
        }
        if (counts_.committed - taken_ == limits_.burstCommits) {  // a long burst: flush now
            now_ = true;
            wake = true;
        }
    }
    if (wake) wake_.notify_one();
}

void PreferenceSyncWorker::SyncSoon() {
    {
        std::lock_guard lock(mutex_);
        now_ = true;
    }
    wake_.notify_one();
}

PreferenceSyncWorker::Counts PreferenceSyncWorker::Current() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void PreferenceSyncWorker::Run() {
    std::unique_lock lock(mutex_);
    auto pending = [&] { return counts_.committed > counts_.durable; };
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || now_ || pending(); });
        if (stop_) break;
        if (!pending()) {  // asked to flush with nothing to flush
            now_ = false;
            continue;
        }
        // One flush for every commit of the window; after a failed flush, later and later tries.
        Clock::time_point due = (waitingSince_ ? *waitingSince_ : Clock::now()) + delay_;
        if (failures_ > 0) due = std::max(due, failedAt_ + std::min(RETRY_MAX, delay_ * (1 << std::min(failures_, 5))));
        wake_.wait_until(lock, due, [&] { return stop_ || now_; });
        if (stop_) break;
        now_ = false;
        const uint64_t target = taken_ = counts_.committed;
        const Clock::time_point since = waitingSince_.value_or(Clock::now());
        waitingSince_.reset();
        lock.unlock();
        const bool ok = SyncOnce();
        const Clock::time_point done = Clock::now();
        lock.lock();
        if (ok) {
            counts_.durable = std::max(counts_.durable, target);
            ++counts_.syncs;
            if (checkpointed_) ++counts_.checkpoints;
            counts_.longestWait = std::max(counts_.longestWait, done - since);
        } else {
            failedAt_ = done;
            if (!waitingSince_) waitingSince_ = since;
        }
    }
    // The final flush at shutdown: one more try after a failure, then the last saves are left to
    // the OS (they survive anything but a power loss before it writes them).
    const uint64_t target = counts_.committed;
    if (pending()) {
        lock.unlock();
        bool ok = SyncOnce() || SyncOnce();
        lock.lock();
        if (ok) {
            counts_.durable = target;
            ++counts_.syncs;
            if (checkpointed_) ++counts_.checkpoints;
        }
    }
    lock.unlock();
    CloseConnection();
}

bool PreferenceSyncWorker::OpenConnection() {
    // Never through a link, and never a file made here: the store made it.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 100);
        // FULL: a checkpoint here flushes the journal before it writes the file, and the file after.
        // The read opens the journal for this connection.
        std::string setup = "PRAGMA synchronous=FULL; PRAGMA journal_size_limit=" + std::to_string(KEPT_BYTES) +
                            "; SELECT count(*) FROM sqlite_schema;";
        rc = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) return true;
    lastError_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    CloseConnection();
    return false;
}

void PreferenceSyncWorker::CloseConnection() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool PreferenceSyncWorker::SyncOnce() {
    checkpointed_ = false;
    bool ok = db_ || OpenConnection();
    if (ok) {
        sqlite3_file* journal = nullptr;
        int rc = sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal);
        ok = rc == SQLITE_OK && journal && journal->pMethods;
        if (ok) rc = journal->pMethods->xSync(journal, SQLITE_SYNC_NORMAL);
        ok = ok && rc == SQLITE_OK;
        if (!ok) {
            lastError_ = rc == SQLITE_OK ? "the journal is not open" : sqlite3_errstr(rc);
            CloseConnection();  // opened afresh by the next try
        }
        sqlite3_int64 size = 0;
        if (ok && journal->pMethods->xFileSize(journal, &size) == SQLITE_OK && size > limits_.checkpointBytes) {
            // Already on the disk: a checkpoint that fails (a full disk, a reader elsewhere) only
            // leaves the journal longer, and is tried again after the next flush.
            int frames = -1, moved = -1;
            checkpointed_ =
                sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &moved) == SQLITE_OK &&
                moved == frames;
        }
    }
    if (ok && !folderSynced_) {
        // Once per start: the names of a new settings file and its journal reach the disk too.
        folderSynced_ = SyncFolder(path_);
        if (!folderSynced_) lastError_ = "the data folder cannot be flushed";
        ok = folderSynced_;
    }
    if (ok) {
        if (failures_ > 0)
            Log::Info("PreferenceStore: saves reach the disk again (after " + std::to_string(failures_) +
                      " failed tries)");
        failures_ = 0;
    } else if (failures_++ == 0) {
        Log::Error("PreferenceStore: flushing saved settings to the disk failed (" + lastError_ +
                   "); they are kept in the file system's cache and tried again (a power loss now could lose them)");
    }
    return ok;
}

}  // namespace kovra
