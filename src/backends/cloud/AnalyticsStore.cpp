#include "backends/cloud/AnalyticsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/services/SqliteUri.h"
#include "platform/log.h"

namespace kovra {

namespace {

// Run at each writing open, so every statement must tolerate existing tables; a column added here
// would not reach a file that already has the table. AUTOINCREMENT keeps the seq of deleted rows
// from being used again, and the index serves the lookups by sent in seq order.
const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS events("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " event_id TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " params TEXT NOT NULL,"
    " time_ns INTEGER NOT NULL,"
    " session_id TEXT NOT NULL,"
    " app_version TEXT NOT NULL,"
    " sent INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS events_by_state ON events(sent, seq);"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// A prepared statement that finalizes itself.
class Statement {
public:
    // A failed prepare leaves stmt_ null; SQLite then refuses binds and steps with an error code,
    // so callers test the statement or the step's result.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void Bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void Bind(int i, const std::string& v) {
        // SQLITE_STATIC makes no copy: v must stay alive and unchanged until the statement has
        // been stepped, so do not bind a temporary. Parameters count from 1, columns from 0.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    }
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : "";
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The column numbers follow the SELECT list in EVENT_COLUMNS; change both together. A statement
// that failed to prepare gives no rows, hence an empty list.
std::vector<StoredEvent> ReadEvents(Statement& s) {
    std::vector<StoredEvent> out;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        StoredEvent e;
        e.seq = sqlite3_column_int64(s.get(), 0);
        e.eventId = s.Text(1);
        e.name = s.Text(2);
        e.parametersJson = s.Text(3);
        e.timeUnixNs = sqlite3_column_int64(s.get(), 4);
        e.sessionId = s.Text(5);
        e.appVersion = s.Text(6);
        e.sent = sqlite3_column_int(s.get(), 7) != 0;
        out.push_back(std::move(e));
    }
    return out;
}

constexpr const char* EVENT_COLUMNS =
    "SELECT seq, event_id, name, params, time_ns, session_id, app_version, sent FROM events ";

}  // namespace

AnalyticsStore::~AnalyticsStore() { Close(); }

void AnalyticsStore::Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool AnalyticsStore::Exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        Log::Error(std::string("Analytics: ") + path_ + ": " + (message ? message : sqlite3_errstr(rc)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool AnalyticsStore::Open(const std::string& path, bool readOnly) {
    Close();
    path_ = path;
    // An inspection only reads: a read-only connection never checkpoints nor removes the journal
    // files of a game that may be running, and without a journal (no game has it open) the file
    // is read as it is, so that not even a journal file is made. Never through a planted link.
    std::string name = path;
    int flags = (readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_NOFOLLOW;
    std::error_code noJournal;
    if (readOnly && !std::filesystem::exists(path + "-wal", noJournal)) {
        name = ImmutableSqliteUri(path);
        flags |= SQLITE_OPEN_URI;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db_, 2000);
            if (readOnly) {
                // A probe read tells a database from anything else.
                Statement probe(db_, "SELECT count(*) FROM events");
                if (probe && sqlite3_step(probe.get()) == SQLITE_ROW) return true;
                Log::Error("Analytics: " + path + " is not a readable analytics queue");
                Close();
                return false;
            }
            char* message = nullptr;
            // A checkpoint after every write (Checkpoint) and this limit keep the journal small:
            // at its high-water mark it would fill a small volume and refuse every later write.
            // Dropped events are not written over page by page (only where a page is written
            // anyway): the journal then takes a drop's few changed pages, not every page it frees.
            int rc = sqlite3_exec(db_,
                                  "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=65536;"
                                  "PRAGMA secure_delete=FAST;",
                                  nullptr, nullptr, &message);
            sqlite3_free(message);
            if (rc == SQLITE_OK) rc = sqlite3_exec(db_, SCHEMA, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) return true;
            if (rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) {
                Log::Error(std::string("Analytics: cannot open ") + path + ": " + sqlite3_errmsg(db_));
                Close();
                return false;
            }
        }
        Close();
        if (readOnly || attempt > 0) break;
        int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        std::string aside = path + ".damaged-" + std::to_string(now);
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
        Log::Error("Analytics: " + path + " is not a usable database; set aside as " + aside +
                   ", starting a new queue");
    }
    Log::Error("Analytics: cannot open " + path);
    return false;
}

AnalyticsStore::Appended AnalyticsStore::Append(const std::vector<StoredEvent>& events, int64_t cap, int64_t bytes) {
    Appended result;
    if (!db_) return result;
    if (!Exec("BEGIN IMMEDIATE")) return result;
    bool ok = true;
    {
        Statement insert(
            db_, "INSERT INTO events(event_id, name, params, time_ns, session_id, app_version) VALUES(?,?,?,?,?,?)");
        ok = static_cast<bool>(insert);
        for (const StoredEvent& e : events) {
            if (!ok) break;
            insert.Bind(1, e.eventId);
            insert.Bind(2, e.name);
            insert.Bind(3, e.parametersJson);
            insert.Bind(4, e.timeUnixNs);
            insert.Bind(5, e.sessionId);
            insert.Bind(6, e.appVersion);
            ok = sqlite3_step(insert.get()) == SQLITE_DONE;
            sqlite3_reset(insert.get());
        }
    }
    if (ok) {
        int64_t unsent = UnsentCount();
        if (unsent > cap) {
            result.overCount = DropOldest(false, unsent - cap);
            ok = result.overCount >= 0;
        }
    }
    // The file's room: the pages in use, against what the events in it take on average.
    const int64_t used =
        ok && bytes > 0 ? (Single("PRAGMA page_count") - Single("PRAGMA freelist_count")) * Single("PRAGMA page_size")
                        : 0;
    if (ok && used > bytes) {
        int64_t rows = Single("SELECT count(*) FROM events");
        int64_t perEvent = std::max<int64_t>(1, used / std::max<int64_t>(1, rows));
        int64_t excess = (used - bytes + perEvent - 1) / perEvent;
        int64_t delivered = DropOldest(true, excess);
        ok = delivered >= 0;
        if (ok && delivered < excess) {
            result.overBytes = DropOldest(false, excess - delivered);
            ok = result.overBytes >= 0;
        }
    }
    if (!ok) {
        Log::Error(std::string("Analytics: cannot append to ") + path_ + ": " + sqlite3_errmsg(db_));
        Exec("ROLLBACK");
        return {};
    }
    if (!Exec("COMMIT")) return {};
    Checkpoint();
    result.ok = true;
    return result;
}

int64_t AnalyticsStore::DropOldest(bool sent, int64_t count) {
    Statement drop(
        db_, sent ? "DELETE FROM events WHERE seq IN (SELECT seq FROM events WHERE sent = 1 ORDER BY seq LIMIT ?)"
                  : "DELETE FROM events WHERE seq IN (SELECT seq FROM events WHERE sent = 0 ORDER BY seq LIMIT ?)");
    drop.Bind(1, count);
    if (!drop || sqlite3_step(drop.get()) != SQLITE_DONE) return -1;
    return sqlite3_changes(db_);
}

int64_t AnalyticsStore::Single(const char* sql) {
    Statement s(db_, sql);
    return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}

std::vector<StoredEvent> AnalyticsStore::Unsent(int limit) {
    if (!db_) return {};
    std::string sql = std::string(EVENT_COLUMNS) + "WHERE sent = 0 ORDER BY seq LIMIT ?";
    Statement s(db_, sql.c_str());
    s.Bind(1, limit);
    return ReadEvents(s);
}

bool AnalyticsStore::MarkSent(int64_t firstSeq, int64_t lastSeq) {
    if (!db_) return false;
    // A delivery mark need not wait for the disk: a killed process keeps it all the same (WAL),
    // and one lost to a power cut only sends those events again, under the same event ids.
    Exec("PRAGMA synchronous=NORMAL");
    struct FullAgain {
        AnalyticsStore* store;
        ~FullAgain() { store->Exec("PRAGMA synchronous=FULL"); }
    } fullAgain{this};
    if (!Exec("BEGIN IMMEDIATE")) return false;
    Statement mark(db_, "UPDATE events SET sent = 1 WHERE sent = 0 AND seq BETWEEN ? AND ?");
    mark.Bind(1, firstSeq);
    mark.Bind(2, lastSeq);
    bool ok = mark && sqlite3_step(mark.get()) == SQLITE_DONE;
    Statement trim(db_,
                   "DELETE FROM events WHERE sent = 1 AND seq < (SELECT seq FROM events WHERE sent = 1 "
                   "ORDER BY seq DESC LIMIT 1 OFFSET ?)");
    trim.Bind(1, SENT_KEPT - 1);
    ok = ok && trim && sqlite3_step(trim.get()) == SQLITE_DONE;
    if (!ok) {
        Log::Error(std::string("Analytics: cannot mark delivered events in ") + path_ + ": " + sqlite3_errmsg(db_));
        Exec("ROLLBACK");
        return false;
    }
    if (!Exec("COMMIT")) return false;
    Checkpoint();
    return true;
}

void AnalyticsStore::Checkpoint() {
    // Moves what was committed into the main file; one that fails (a full disk, a reader) is
    // tried again after the next write.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

int64_t AnalyticsStore::UnsentCount() { return db_ ? Single("SELECT count(*) FROM events WHERE sent = 0") : 0; }

std::vector<StoredEvent> AnalyticsStore::All() {
    if (!db_) return {};
    std::string sql = std::string(EVENT_COLUMNS) + "ORDER BY seq";
    Statement s(db_, sql.c_str());
    return ReadEvents(s);
}

// A missing key, a failed read and a closed store all give the same empty text.
std::string AnalyticsStore::Meta(const std::string& key) {
    if (!db_) return {};
    Statement s(db_, "SELECT value FROM meta WHERE key = ?");
    s.Bind(1, key);
    return s && sqlite3_step(s.get()) == SQLITE_ROW ? s.Text(0) : std::string();
}

bool AnalyticsStore::SetMeta(const std::string& key, const std::string& value) {
    if (!db_) return false;
    Statement s(db_, "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.Bind(1, key);
    s.Bind(2, value);
    return s && sqlite3_step(s.get()) == SQLITE_DONE;
}

}  // namespace kovra
