/*
 * Gathers events in memory and moves them to the SQLite store in batches. Append only takes the
 * mutex and adds to pending_; Commit swaps that list out under the lock and does its disk work
 * without it. A batch that cannot be written waits in retry_, ahead of newer events, for the next
 * Commit. The store enforces the limits on events and bytes, and Commit adds what it dropped to a
 * total kept in the store's meta table.
 */
#include "backends/cloud/AnalyticsQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "backends/cloud/OtlpLogs.h"
#include "engine/services/VolumeSize.h"
#include "platform/log.h"

namespace kovra {

std::string RandomHex(int bytes) {
    static const char* digits = "0123456789abcdef";
    std::random_device rd;
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        // One byte gives two digits, high half first: 0xa7 becomes "a7".
        unsigned v = rd() & 0xff;
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

AnalyticsQueue::AnalyticsQueue(std::string path, std::string appVersion, int64_t cap, int64_t bytes)
    : path_(std::move(path)), appVersion_(std::move(appVersion)), cap_(cap), bytes_(bytes), sessionId_(RandomHex(8)) {
    pending_.reserve(256);
    if (bytes_ <= 0) {
        uint64_t volume = VolumeSizeOf(path_);
        // A volume of unknown size (0) leaves the file without a limit. A 512 KiB volume would
        // give 32 KiB, which is raised to 40 KiB.
        bytes_ = volume == 0 ? 0 : std::max<int64_t>(MIN_BYTES, static_cast<int64_t>(volume / 16));
    }
}

void AnalyticsQueue::Append(std::string_view name, std::vector<CloudParameter> parameters) {
    // Timed here and not at Commit, so a late or repeated write keeps the moment of logging.
    int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Gathered event{std::string(name), std::move(parameters), now};
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(event));
}

bool AnalyticsQueue::Open() {
    if (store_.IsOpen()) return true;
    if (!store_.Open(path_)) return false;
    installId_ = store_.Meta("install_id");
    // Made once and then read back from the store, so later sessions on the same file share it.
    if (installId_.empty()) {
        installId_ = RandomHex(16);
        store_.SetMeta("install_id", installId_);
    }
    // A damaged count starts again from 0 rather than stopping the queue.
    droppedTotal_ = std::strtoll(store_.Meta("dropped_total").c_str(), nullptr, 10);
    if (droppedTotal_ < 0) droppedTotal_ = 0;
    return true;
}

size_t AnalyticsQueue::PendingCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size() + retry_.size();
}

void AnalyticsQueue::Commit() {
    std::vector<Gathered> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.empty() && retry_.empty()) return;
        batch.swap(pending_);
        // Reserving the old capacity again spares Append most reallocations under the lock.
        pending_.reserve(batch.capacity());
    }
    if (!retry_.empty()) {
        // Older events go first, because the store's order of insertion decides which are dropped
        // first.
        retry_.insert(retry_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        batch.swap(retry_);
        retry_.clear();
    }
    if (!Open()) {
        retry_ = std::move(batch);
        // Keeps the newest cap_ events: with a cap of 3 and 5 waiting, the first 2 are erased.
        if (static_cast<int64_t>(retry_.size()) > cap_) retry_.erase(retry_.begin(), retry_.end() - cap_);
        return;
    }
    std::vector<StoredEvent> rows;
    rows.reserve(batch.size());
    // Numbered from a copy: a failed append keeps no rows, so counter_ stays and the next attempt
    // uses the same numbers again without a clash.
    uint64_t counter = counter_;
    for (const auto& e : batch) {
        StoredEvent row;
        row.eventId = sessionId_ + "-" + std::to_string(++counter);
        row.name = e.name;
        row.parametersJson = ParametersJson(e.parameters);
        row.timeUnixNs = e.timeUnixNs;
        row.sessionId = sessionId_;
        row.appVersion = appVersion_;
        rows.push_back(std::move(row));
    }
    AnalyticsStore::Appended appended = store_.Append(rows, cap_, bytes_);
    if (!appended.ok) {
        retry_ = std::move(batch);  // the disk refused: tried again at the next commit
        if (static_cast<int64_t>(retry_.size()) > cap_) retry_.erase(retry_.begin(), retry_.end() - cap_);
        return;
    }
    counter_ = counter;
    // Both counts cover undelivered events only; delivered ones removed to make room are not in
    // the total.
    if (appended.overCount + appended.overBytes > 0) {
        droppedTotal_ += appended.overCount + appended.overBytes;
        store_.SetMeta("dropped_total", std::to_string(droppedTotal_));
    }
    if (appended.overCount > 0) {
        Log::Error("Analytics: the queue holds at most " + std::to_string(cap_) + " events; dropped the " +
                   std::to_string(appended.overCount) + " oldest (" + std::to_string(droppedTotal_) + " in all)");
    }
    if (appended.overBytes > 0) {
        Log::Error("Analytics: the queue's file keeps to " + std::to_string(bytes_ >> 10) +
                   " KiB on this volume; dropped the " + std::to_string(appended.overBytes) +
                   " oldest undelivered events (" + std::to_string(droppedTotal_) + " in all)");
    }
}

}  // namespace kovra
