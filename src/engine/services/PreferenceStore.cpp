// PreferenceStore over SQLite. Every stored value is loaded into memory at open, reads never
// touch the disk, and writes wait in a pending map until Save() writes them in one transaction
// through statements prepared once per connection. Main thread only, so nothing is locked: the
// one other thread, PreferenceSyncWorker, flushes commits to the disk on its own connection.
#include "platform/prefs.h"

#include <sqlite3.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "engine/services/PreferenceStorage.h"
#include "engine/services/PreferenceSyncWorker.h"
#include "engine/services/SqliteUri.h"
#include "platform/debug.h"
#include "platform/log.h"

namespace kovra {
namespace {

using Value = std::variant<int, std::string>;

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* read = nullptr;  // one stored value, for counters added to inside a save
    std::string path;
    bool readOnly = false;
    std::map<std::string, Value, std::less<>> saved;
    std::map<std::string, std::optional<Value>, std::less<>> pending;  // nullopt: delete
    // Counters: added to the stored value inside the save's transaction, so that what another
    // writer saved meanwhile is added to, not overwritten by a stale copy.
    struct Add {
        long long delta = 0;
        int valueIfMissing = 0;
    };
    std::map<std::string, Add, std::less<>> adds;
    int together = 0;            // open PreferenceStore::Together scopes
    bool saveWhenApart = false;  // a Save() was asked for inside them
    std::function<void()> afterCommit;
    // A commit reaches the OS's file cache here (a killed process keeps it) and the worker
    // flushes it to the disk shortly after. Without one (no journal file, or no thread), every
    // commit waits for the disk itself.
    std::unique_ptr<PreferenceSyncWorker> syncWorker;
    std::chrono::milliseconds syncDelay = PreferenceStorage::SYNC_DELAY;
};

int Saturate(long long v) { return static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v)); }

Store& S() {
    static Store store;
    return store;
}

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// A file that SQLite reads as "not a database" or "malformed", or a database without our table
// shape. Busy, permission and I/O failures are not damage: the file is left where it is.
bool IsDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
           primary == SQLITE_FORMAT || primary == SQLITE_MISMATCH;
}

void CloseConnection(Store& s) {
    s.syncWorker.reset();  // the final flush
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.erase);
    sqlite3_finalize(s.read);
    s.upsert = s.erase = s.read = nullptr;
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
}

struct OpenResult {
    int code = SQLITE_OK;
    std::string error;
};

enum class Access { ReadWrite, ReadOnly };

// Runs `sql`, calling `row` for each result row. SQLITE_DONE, or the failing code.
template <class Row>
int Query(sqlite3* db, const char* sql, Row row) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
    return rc;
}

std::string Column(sqlite3_stmt* st, int i) {
    const unsigned char* text = sqlite3_column_text(st, i);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(st, i)))
                : "";
}

// Opens the connection and checks, reads and loads the whole file before anything is written to
// it, so that a file found damaged, or a database that is not ours, is set aside exactly as found
// (the journal mode and our table come only after). ReadOnly never writes at all.
OpenResult OpenConnection(Store& s, const std::string& path, Access access) {
    auto fail = [&](int code, std::string why = {}) {
        OpenResult r{code, why.empty() ? ErrorText(s.db) : why};
        CloseConnection(s);
        s.saved.clear();
        return r;
    };
    // Never through a link planted at the settings file's name.
    int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(path.c_str(), &s.db, flags, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, 2000);

    std::string check;
    rc = Query(s.db, "PRAGMA quick_check", [&](sqlite3_stmt* st) { check += Column(st, 0); });
    int primary = rc & 0xff;
    if (access == Access::ReadOnly && (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN)) {
        // A WAL file in a folder we may not write: SQLite cannot make the shared-memory file it
        // reads through. Read the file as it is, as an immutable one.
        CloseConnection(s);
        rc = sqlite3_open_v2(ImmutableSqliteUri(path).c_str(), &s.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        sqlite3_extended_result_codes(s.db, 1);
        check.clear();
        rc = Query(s.db, "PRAGMA quick_check", [&](sqlite3_stmt* st) { check += Column(st, 0); });
    }
    if (rc != SQLITE_DONE) return fail(rc);
    if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check failed");

    // Ours: no tables yet, or a prefs table of (key, value). Another program's database is not
    // ours to add a table to.
    bool hasPrefs = false;
    int otherTables = 0;
    rc = Query(s.db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
               [&](sqlite3_stmt* st) { Column(st, 0) == "prefs" ? hasPrefs = true : ++otherTables; });
    if (rc != SQLITE_DONE) return fail(rc);
    if (!hasPrefs && otherTables > 0) return fail(SQLITE_FORMAT, "a database of another program: no prefs table");
    if (hasPrefs) {
        std::vector<std::string> columns;
        rc = Query(s.db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* st) { columns.push_back(Column(st, 1)); });
        if (rc != SQLITE_DONE) return fail(rc);
        if (columns != std::vector<std::string>{"key", "value"})
            return fail(SQLITE_FORMAT, "the prefs table is not of (key, value)");
    }

    s.saved.clear();
    if (hasPrefs) {
        rc = Query(s.db, "SELECT key, value FROM prefs", [&](sqlite3_stmt* st) {
            std::string key = Column(st, 0);
            switch (sqlite3_column_type(st, 1)) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 v = sqlite3_column_int64(st, 1);
                    s.saved[key] = static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
                    break;
                }
                case SQLITE_TEXT: s.saved[key] = Column(st, 1); break;
                default:
                    Log::Error("PreferenceStore: ignoring stored key " + Log::Quote(key) +
                               ": its value is neither an integer nor a text");
            }
        });
        if (rc != SQLITE_DONE) return fail(rc);
    }
    if (access == Access::ReadOnly) return {};

    std::string mode;
    rc = Query(s.db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* st) { mode = Column(st, 0); });
    if (rc != SQLITE_DONE) return fail(rc);
    // With a journal, commits go to it unflushed and the worker flushes them (moving them into
    // the file only once it has grown, so it checkpoints, never this connection). Without one (a
    // build without journal files), or on a volume too small for a journal of several saves,
    // every commit is flushed here.
    if (mode == "wal" && s.syncDelay.count() > 0 && PreferenceSyncWorker::LimitsFor(path).fits)
        s.syncWorker = PreferenceSyncWorker::Start(path, s.syncDelay);
    const char* sync =
        s.syncWorker ? "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;" : "PRAGMA synchronous=FULL;";
    const char* setup =
        // Checkpoints (the worker's, or after every save without one) and this limit keep the
        // journal small: on a small volume a journal at its high-water mark would refuse every
        // later save.
        "PRAGMA journal_size_limit=65536;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    if ((rc = sqlite3_exec(s.db, sync, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    if ((rc = sqlite3_exec(s.db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    if (s.syncWorker) {
        // The first write to an empty journal flushes the journal's header on the writing thread:
        // make it here, at start-up, rather than in the first save (the same number written back).
        // One that fails (a full disk) leaves it to the first save.
        std::string version;
        if (Query(s.db, "PRAGMA user_version", [&](sqlite3_stmt* st) { version = Column(st, 0); }) == SQLITE_DONE)
            sqlite3_exec(s.db, ("PRAGMA user_version=" + version).c_str(), nullptr, nullptr, nullptr);
    }
    const char* upsert =
        "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    if ((rc = sqlite3_prepare_v3(s.db, upsert, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr)) != SQLITE_OK)
        return fail(rc);
    if ((rc = sqlite3_prepare_v3(s.db, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &s.erase,
                                 nullptr)) != SQLITE_OK) {
        return fail(rc);
    }
    if ((rc = sqlite3_prepare_v3(s.db, "SELECT value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &s.read,
                                 nullptr)) != SQLITE_OK) {
        return fail(rc);
    }
    return {};
}

// A folder or file the process may not write: the settings are read and used, and saves fail.
bool Writable(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = std::filesystem::current_path();
    if (::access(folder.c_str(), W_OK) != 0) return false;
    return ::access(path.c_str(), F_OK) != 0 || ::access(path.c_str(), W_OK) == 0;
}

// settings.db -> settings.db.damaged-20250131-140509 (with -2, -3 ... if taken). The journal files
// travel with it so that nothing of the old file is lost or replayed into the new one.
std::string SetAside(const std::string& path) {
    namespace fs = std::filesystem;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".damaged-" + stamp;
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return {};
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
    }
    return target;
}

const Value* Find(const std::string& key) {
    Store& s = S();
    if (auto p = s.pending.find(key); p != s.pending.end()) return p->second ? &*p->second : nullptr;
    if (auto v = s.saved.find(key); v != s.saved.end()) return &v->second;
    return nullptr;
}

bool Step(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

}  // namespace

namespace PreferenceStorage {

bool Open(const std::string& path) {
    Store& s = S();
    Close();
    s.path = path;
    if (!Writable(path)) {
        s.readOnly = true;
        OpenResult r{};
        if (std::filesystem::exists(path)) r = OpenConnection(s, path, Access::ReadOnly);
        if (r.code != SQLITE_OK) {
            Log::Error("PreferenceStore: the settings file " + Log::Quote(path) + " cannot be read (" + r.error +
                       ") and its folder is read-only; settings are kept in memory only");
            return false;
        }
        Log::Error(
            "PreferenceStore: the settings file " + Log::Quote(path) +
            " is read-only (its folder or the file cannot be written); the stored values are used, saves will fail");
        return true;
    }
    OpenResult r = OpenConnection(s, path, Access::ReadWrite);
    if (r.code != SQLITE_OK && IsDamage(r.code)) {
        std::string aside = SetAside(path);
        if (aside.empty()) {
            Log::Error("PreferenceStore: the settings file " + Log::Quote(path) + " is damaged (" + r.error +
                       ") and could not be moved aside; settings are kept in memory only");
            return false;
        }
        Log::Error("PreferenceStore: the settings file " + Log::Quote(path) + " is damaged (" + r.error +
                   "); moved it to " + Log::Quote(aside) + " and started with empty settings");
        r = OpenConnection(s, path, Access::ReadWrite);
    }
    if (r.code != SQLITE_OK) {
        Log::Error("PreferenceStore: cannot open the settings file " + Log::Quote(path) + " (" + r.error +
                   "); settings are kept in memory only");
        return false;
    }
    return true;
}

bool OpenForListing(const std::string& path) {
    Store& s = S();
    Close();
    s.path = path;
    s.readOnly = true;
    OpenResult r = OpenConnection(s, path, Access::ReadOnly);
    if (r.code != SQLITE_OK) {
        Log::Error("PreferenceStore: cannot read the settings file " + Log::Quote(path) + " (" + r.error +
                   "); it is left as it is");
        return false;
    }
    return true;
}

void SetAfterCommit(std::function<void()> observer) { S().afterCommit = std::move(observer); }

void Close() {
    Store& s = S();
    CloseConnection(s);
    s.saved.clear();
    s.pending.clear();
    s.adds.clear();
    s.readOnly = false;
    s.saveWhenApart = false;
}

bool IsOpen() { return S().db != nullptr; }

void SetSyncDelay(std::chrono::milliseconds delay) { S().syncDelay = delay; }

void SyncSoon() {
    if (S().syncWorker) S().syncWorker->SyncSoon();
}

SyncCounts Syncs() {
    Store& s = S();
    if (!s.syncWorker) return {.flushedBySaves = s.db != nullptr && !s.readOnly};
    PreferenceSyncWorker::Counts c = s.syncWorker->Current();
    return {c.committed, c.durable, c.syncs, c.checkpoints, c.longestWait, false};
}
bool IsReadOnly() { return S().readOnly; }

}  // namespace PreferenceStorage

int PreferenceStore::GetInt(const std::string& key, int defaultValue) {
    const Value* v = Find(key);
    bool isInt = v && std::holds_alternative<int>(*v);
    if (auto a = S().adds.find(key); a != S().adds.end())
        return Saturate((isInt ? std::get<int>(*v) : a->second.valueIfMissing) + a->second.delta);
    return isInt ? std::get<int>(*v) : defaultValue;
}

void PreferenceStore::SetInt(const std::string& key, int value) {
    KOVRA_ASSERT_MAIN_THREAD();
    S().adds.erase(key);
    S().pending[key] = Value(value);
}

void PreferenceStore::AddInt(const std::string& key, int delta, int valueIfMissing) {
    KOVRA_ASSERT_MAIN_THREAD();
    Store& s = S();
    if (auto p = s.pending.find(key); p != s.pending.end()) {  // a value set in this session: add to it
        p->second = Value(Saturate(static_cast<long long>(GetInt(key, valueIfMissing)) + delta));
        return;
    }
    Store::Add& a = s.adds[key];
    a.delta += delta;
    a.valueIfMissing = valueIfMissing;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    const Value* v = Find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : defaultValue;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    KOVRA_ASSERT_MAIN_THREAD();
    S().adds.erase(key);
    S().pending[key] = Value(value);
}

bool PreferenceStore::HasKey(const std::string& key) { return Find(key) != nullptr || S().adds.count(key); }

void PreferenceStore::DeleteKey(const std::string& key) {
    Store& s = S();
    s.adds.erase(key);
    if (s.saved.count(key) || s.pending.count(key)) s.pending[key] = std::nullopt;
}

PreferenceStore::Together::Together() {
    KOVRA_ASSERT_MAIN_THREAD();
    ++S().together;
}

PreferenceStore::Together::~Together() {
    Store& s = S();
    KOVRA_ASSERT(s.together > 0, "PreferenceStore::Together ended more often than begun");
    if (--s.together > 0 || !s.saveWhenApart) return;
    s.saveWhenApart = false;
    Save();  // a refusal has its error line and keeps the changes for the next save
}

bool PreferenceStore::Save() {
    KOVRA_ASSERT_MAIN_THREAD();
    Store& s = S();
    if (s.together > 0) {
        s.saveWhenApart = true;
        return true;
    }
    if (s.pending.empty() && s.adds.empty()) return true;
    if (!s.db || s.readOnly) {
        Log::Error(std::string("PreferenceStore: ") +
                   (s.readOnly ? "the settings file is read-only" : "no settings file is open") + "; " +
                   std::to_string(s.pending.size() + s.adds.size()) + " changed settings are kept in memory only");
        return false;
    }
    auto fail = [&](const char* what) {
        std::string error = ErrorText(s.db);
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        Log::Error(std::string("PreferenceStore: saving the settings failed at ") + what + " (" + error +
                   "); the changes are kept and retried by the next save");
        return false;
    };
    if (sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
    for (const auto& [key, value] : s.pending) {
        if (!value) {
            sqlite3_bind_text(s.erase, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (!Step(s.erase)) return fail("delete");
            continue;
        }
        sqlite3_bind_text(s.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&*value)) {
            sqlite3_bind_int(s.upsert, 2, *i);
        } else {
            const std::string& text = std::get<std::string>(*value);
            sqlite3_bind_text(s.upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        if (!Step(s.upsert)) return fail("write");
    }
    // Counters: read the stored value inside this transaction (the write lock is held since
    // BEGIN IMMEDIATE), add, write.
    std::map<std::string, int, std::less<>> added;
    for (const auto& [key, add] : s.adds) {
        sqlite3_bind_text(s.read, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(s.read);
        long long current = add.valueIfMissing;
        if (rc == SQLITE_ROW && sqlite3_column_type(s.read, 0) == SQLITE_INTEGER)
            current = sqlite3_column_int64(s.read, 0);
        sqlite3_reset(s.read);
        sqlite3_clear_bindings(s.read);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail("read");
        int value = Saturate(current + add.delta);
        added[key] = value;
        sqlite3_bind_text(s.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(s.upsert, 2, value);
        if (!Step(s.upsert)) return fail("write");
    }
    if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
    // Committed. The worker flushes it to the disk within its delay; without one it is flushed
    // already, and the checkpoint only moves it into the main file (one that fails, a full disk,
    // is tried again after the next save).
    if (s.syncWorker) s.syncWorker->Committed();
    else sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    for (auto& [key, value] : s.pending) {
        if (value) s.saved[key] = std::move(*value);
        else s.saved.erase(key);
    }
    for (auto& [key, value] : added) s.saved[key] = value;
    s.pending.clear();
    s.adds.clear();
    if (s.afterCommit) s.afterCommit();
    return true;
}

std::vector<std::pair<std::string, std::string>> PreferenceStore::Dump() {
    Store& s = S();
    std::map<std::string, const Value*> view;
    for (const auto& [key, value] : s.saved) view[key] = &value;
    for (const auto& [key, value] : s.pending) {
        if (value) view[key] = &*value;
        else view.erase(key);
    }
    std::vector<Value> counters;  // the added values, kept alive for the view
    counters.reserve(s.adds.size());
    for (const auto& [key, add] : s.adds) view[key] = &counters.emplace_back(GetInt(key));
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(view.size());
    for (const auto& [key, value] : view) {
        out.emplace_back(key, std::holds_alternative<int>(*value) ? std::to_string(std::get<int>(*value))
                                                                  : std::get<std::string>(*value));
    }
    return out;
}

}  // namespace kovra
