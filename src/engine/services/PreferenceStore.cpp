// PreferenceStore over SQLite. Every stored value is loaded into memory at open, reads never
// touch the disk, and writes wait in a pending map until Save() writes them in one transaction
// through statements prepared once per connection. Main thread only, so nothing is locked.
#include "platform/prefs.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include "engine/services/PreferenceStorage.h"
#include "platform/log.h"

namespace kovra {
namespace {

using Value = std::variant<int, std::string>;

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    std::string path;
    std::map<std::string, Value, std::less<>> saved;
    std::map<std::string, std::optional<Value>, std::less<>> pending;  // nullopt: delete
};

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
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.erase);
    s.upsert = s.erase = nullptr;
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
}

struct OpenResult {
    int code = SQLITE_OK;
    std::string error;
};

// Opens the connection, checks it, prepares the statements and loads every row into `saved`.
OpenResult OpenConnection(Store& s, const std::string& path) {
    auto fail = [&](int code) {
        OpenResult r{code, ErrorText(s.db)};
        CloseConnection(s);
        s.saved.clear();
        return r;
    };
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, 2000);
    // Checked before anything is written, so that a damaged file is set aside exactly as found.
    sqlite3_stmt* check = nullptr;
    if ((rc = sqlite3_prepare_v2(s.db, "PRAGMA quick_check", -1, &check, nullptr)) != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check);
    bool healthy = rc == SQLITE_ROW &&
                   std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!healthy) {
        OpenResult r{SQLITE_CORRUPT, "integrity check failed"};
        CloseConnection(s);
        return r;
    }

    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    sqlite3_stmt* select = nullptr;
    if ((rc = sqlite3_prepare_v2(s.db, "SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", -1, &select, nullptr)) != SQLITE_OK) {
        return fail(rc);
    }
    bool hasTable = sqlite3_step(select) == SQLITE_ROW;
    sqlite3_finalize(select);
    select = nullptr;
    if (hasTable && (rc = sqlite3_prepare_v2(s.db, "SELECT key, value FROM prefs", -1, &select, nullptr)) != SQLITE_OK) {
        return fail(rc);
    }
    sqlite3_finalize(select);
    if ((rc = sqlite3_exec(s.db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    if ((rc = sqlite3_prepare_v2(s.db, "SELECT key, value FROM prefs", -1, &select, nullptr)) != SQLITE_OK) {
        return fail(rc);
    }
    s.saved.clear();
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(select, 1);
                s.saved[key] = static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
                break;
            }
            case SQLITE_TEXT:
                s.saved[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                                           static_cast<size_t>(sqlite3_column_bytes(select, 1)));
                break;
            default:
                Log::Error("PreferenceStore: ignoring stored key \"" + key + "\": its value is neither an integer nor a text");
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return fail(rc);

    const char* upsert = "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    if ((rc = sqlite3_prepare_v3(s.db, upsert, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr)) != SQLITE_OK) return fail(rc);
    if ((rc = sqlite3_prepare_v3(s.db, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &s.erase, nullptr)) != SQLITE_OK) {
        return fail(rc);
    }
    return {};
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
    OpenResult r = OpenConnection(s, path);
    if (r.code != SQLITE_OK && IsDamage(r.code)) {
        std::string aside = SetAside(path);
        if (aside.empty()) {
            Log::Error("PreferenceStore: the settings file " + path + " is damaged (" + r.error +
                       ") and could not be moved aside; settings are kept in memory only");
            return false;
        }
        Log::Error("PreferenceStore: the settings file " + path + " is damaged (" + r.error + "); moved it to " +
                   aside + " and started with empty settings");
        r = OpenConnection(s, path);
    }
    if (r.code != SQLITE_OK) {
        Log::Error("PreferenceStore: cannot open the settings file " + path + " (" + r.error +
                   "); settings are kept in memory only");
        return false;
    }
    return true;
}

void Close() {
    Store& s = S();
    CloseConnection(s);
    s.saved.clear();
    s.pending.clear();
}

bool IsOpen() { return S().db != nullptr; }

}  // namespace PreferenceStorage

int PreferenceStore::GetInt(const std::string& key, int defaultValue) {
    const Value* v = Find(key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : defaultValue;
}

void PreferenceStore::SetInt(const std::string& key, int value) { S().pending[key] = Value(value); }

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    const Value* v = Find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : defaultValue;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) { S().pending[key] = Value(value); }

bool PreferenceStore::HasKey(const std::string& key) { return Find(key) != nullptr; }

void PreferenceStore::DeleteKey(const std::string& key) {
    Store& s = S();
    if (s.saved.count(key) || s.pending.count(key)) s.pending[key] = std::nullopt;
}

bool PreferenceStore::Save() {
    Store& s = S();
    if (s.pending.empty()) return true;
    if (!s.db) {
        Log::Error("PreferenceStore: no settings file is open; " + std::to_string(s.pending.size()) +
                   " changed settings are kept in memory only");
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
    if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
    for (auto& [key, value] : s.pending) {
        if (value) s.saved[key] = std::move(*value);
        else s.saved.erase(key);
    }
    s.pending.clear();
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
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(view.size());
    for (const auto& [key, value] : view) {
        out.emplace_back(key, std::holds_alternative<int>(*value) ? std::to_string(std::get<int>(*value))
                                                                  : std::get<std::string>(*value));
    }
    return out;
}

}  // namespace kovra
