// The settings survive a hard kill at any moment: a child process plays autoplay runs on one data
// folder and is killed with SIGKILL at random moments, many times over (bounded in count and
// time). After each kill the settings file opens, passes SQLite's integrity check, and no value
// that only grows (play count, review counter, the tutorial flag, owned levels and vehicles) has
// gone back. Run by .ci/run (ctest --preset reliability), not by the quick suite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr int KILLS = 25;
constexpr double TIME_BUDGET_SECONDS = 40;

using Values = std::map<std::string, std::string>;

pid_t StartRuns(const fs::path& data, int seed) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string seedText = std::to_string(seed);
        std::string dataText = data.string();
        const char* argv[] = {KOVRA_PROGRAM, "--headless",     "--autoplay", "100000",
                              "--seed",      seedText.c_str(), "--content",  KOVRA_SOURCE_DIR "/content",
                              "--data-dir",  dataText.c_str(), nullptr};
        execv(KOVRA_PROGRAM, const_cast<char**>(argv));
        _exit(127);
    }
    return pid;
}

// Opens the settings as the game would find them after the kill (the WAL is replayed), checks
// the file and reads every value. Empty with a failure when the file does not pass.
bool ReadSettings(const fs::path& file, Values& out, std::string& problem) {
    out.clear();
    if (!fs::exists(file)) return true;  // killed before the first save
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        problem = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    auto query = [&](const char* sql, auto row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            problem = std::string(sql) + ": " + sqlite3_errmsg(db);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) problem = std::string(sql) + ": " + sqlite3_errmsg(db);
        return rc == SQLITE_DONE;
    };
    std::string integrity;
    bool ok = query("PRAGMA integrity_check",
                    [&](sqlite3_stmt* st) { integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0)); });
    if (ok && integrity != "ok") {
        problem = "integrity check: " + integrity;
        ok = false;
    }
    bool hasTable = false;
    ok = ok && query("SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", [&](sqlite3_stmt*) { hasTable = true; });
    if (ok && hasTable)
        ok = query("SELECT key, value FROM prefs", [&](sqlite3_stmt* st) {
            const unsigned char* v = sqlite3_column_text(st, 1);
            out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = v ? reinterpret_cast<const char*>(v) : "";
        });
    sqlite3_close(db);
    return ok;
}

long Number(const Values& v, const std::string& key) {
    auto it = v.find(key);
    return it == v.end() ? 0 : std::stol(it->second);
}

std::set<std::string> Words(const Values& v, const std::string& key) {
    std::set<std::string> words;
    auto it = v.find(key);
    if (it == v.end()) return words;
    std::istringstream in(it->second);
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

TEST(Durability, KilledAtRandomMomentsTheSettingsStayWholeAndNeverGoBack) {
    fs::path data = fs::temp_directory_path() / ("kovra-durability-" + std::to_string(getpid()));
    fs::remove_all(data);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> waitMs(40, 600);
    Values last;
    int kills = 0;
    auto start = std::chrono::steady_clock::now();
    while (kills < KILLS &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < TIME_BUDGET_SECONDS) {
        pid_t child = StartRuns(data, kills + 1);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ++kills;

        Values now;
        std::string problem;
        ASSERT_TRUE(ReadSettings(data / "settings.db", now, problem)) << "after kill " << kills << ": " << problem;
        for (const char* key : {"PlayCount", "kovrasdk_review_counter", "IsTutorialFinished"})
            EXPECT_GE(Number(now, key), Number(last, key)) << key << " went back after kill " << kills;
        for (const char* key : {"UnlockedLevels", "UnlockedVehciles"}) {
            std::set<std::string> before = Words(last, key), after = Words(now, key);
            EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()))
                << key << " lost an entry after kill " << kills << ": " << last[key] << " -> " << now[key];
        }
        last = std::move(now);
    }
    fs::remove_all(data);
    EXPECT_GE(kills, 5) << "too few kills in the time budget to say anything";
    EXPECT_GT(Number(last, "PlayCount"), 0) << "no run was ever saved between the kills";
    std::printf("durability: %d kills, %ld runs saved\n", kills, Number(last, "PlayCount"));
}

}  // namespace
}  // namespace kovra
