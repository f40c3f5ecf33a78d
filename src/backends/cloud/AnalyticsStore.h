// The durable analytics queue: one SQLite file (analytics.db in the data folder) holding the
// events not yet delivered, the newest delivered ones (kept for `kovra events`) and a few facts
// (install id, dropped count). One thread at a time uses a store; the queue's writer owns its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace kovra {

struct StoredEvent {
    int64_t seq = 0;      // order of arrival in this file
    std::string eventId;  // unique across installs: session id and a counter
    std::string name;
    std::string parametersJson;  // a JSON object of parameter name to text
    int64_t timeUnixNs = 0;      // when it was logged (UTC)
    std::string sessionId;
    std::string appVersion;
    bool sent = false;
};

class AnalyticsStore {
public:
    static constexpr int SENT_KEPT = 1000;  // delivered events kept for inspection

    AnalyticsStore() = default;
    ~AnalyticsStore();
    AnalyticsStore(const AnalyticsStore&) = delete;
    AnalyticsStore& operator=(const AnalyticsStore&) = delete;

    // Opens or creates the file. A file that is not a usable database is renamed aside
    // (NAME.damaged-UNIXTIME) with an error line and a new one is started. Read-only opens
    // never create, repair or move anything.
    bool Open(const std::string& path, bool readOnly = false);
    bool IsOpen() const { return db_ != nullptr; }

    struct Appended {
        bool ok = false;        // false: the write failed, nothing of it is kept
        int64_t overCount = 0;  // undelivered events dropped for `cap`
        int64_t overBytes = 0;  // undelivered events dropped for `bytes`
    };
    // Appends in one transaction, then keeps at most `cap` undelivered events by deleting the
    // oldest, and the file's content to `bytes` (0: no limit): past it the oldest events go,
    // delivered ones first, as many as it is over (a few at a time: a drop passes through the
    // journal too, which a small volume has little room for).
    Appended Append(const std::vector<StoredEvent>& events, int64_t cap, int64_t bytes = 0);
    // The oldest undelivered events, up to `limit`.
    std::vector<StoredEvent> Unsent(int limit);
    // Marks the undelivered events with seq in [firstSeq, lastSeq] as delivered and trims the
    // delivered ones to the newest SENT_KEPT.
    bool MarkSent(int64_t firstSeq, int64_t lastSeq);
    int64_t UnsentCount();
    // Every kept event, oldest first.
    std::vector<StoredEvent> All();

    std::string Meta(const std::string& key);
    bool SetMeta(const std::string& key, const std::string& value);

private:
    bool Exec(const char* sql);
    int64_t Single(const char* sql);
    // Deletes the `count` oldest events that are delivered (or not); how many went, -1 on failure.
    int64_t DropOldest(bool sent, int64_t count);
    void Checkpoint();
    void Close();
    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace kovra
