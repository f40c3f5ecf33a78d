// Analytics events on their way to the durable store: LogEvent appends to memory under a short
// lock (any thread, no disk); Commit, on the backend's worker, writes what has gathered to
// analytics.db in one transaction and enforces the queue's cap (oldest first, counted and logged).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "backends/cloud/AnalyticsStore.h"
#include "platform/cloud.h"

namespace kovra {

class AnalyticsQueue {
public:
    static constexpr int64_t DEFAULT_CAP = 100000;
    // The file's room when none is given: a sixteenth of its volume, so that on a small volume
    // the queue never takes the room the settings need (at least this much).
    static constexpr int64_t MIN_BYTES = 40 << 10;

    // `bytes` 0: the room is a sixteenth of the volume.
    AnalyticsQueue(std::string path, std::string appVersion, int64_t cap = DEFAULT_CAP, int64_t bytes = 0);

    // Any thread: memory only.
    void Append(std::string_view name, std::vector<CloudParameter> parameters);

    // Worker thread. Open creates the store's file and the install id on first use.
    bool Open();
    // Writes the gathered events; on a refused write they stay in memory for the next commit.
    void Commit();
    size_t PendingCount();
    AnalyticsStore& Store() { return store_; }
    const std::string& InstallId() const { return installId_; }
    const std::string& SessionId() const { return sessionId_; }
    int64_t DroppedTotal() const { return droppedTotal_; }

private:
    struct Gathered {
        std::string name;
        std::vector<CloudParameter> parameters;
        int64_t timeUnixNs;
    };

    std::string path_;
    std::string appVersion_;
    int64_t cap_;
    int64_t bytes_;
    std::string sessionId_;
    std::mutex mutex_;
    std::vector<Gathered> pending_;  // guarded by mutex_

    // Worker only.
    AnalyticsStore store_;
    std::vector<Gathered> retry_;
    std::string installId_;
    uint64_t counter_ = 0;
    int64_t droppedTotal_ = 0;
};

// 2 * bytes random hexadecimal digits.
std::string RandomHex(int bytes);

}  // namespace kovra
