// Stored settings: what is on disk before and after Save, restarts, a kill right after a save,
// the thread that flushes saves to the disk, damaged files and a save the disk refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <optional>
#include <thread>

#include "ServiceTestSupport.h"
#include "SyncCountingVfs.h"
#include "engine/services/PreferenceStorage.h"
#include "platform/prefs.h"

namespace kovra {
namespace {

using test::LogCapture;
using test::TempFolder;

// Reads a key straight from the file with a connection of its own, as another process would.
std::optional<std::string> ValueOnDisk(const std::string& dbPath, const std::string& key) {
    // Returns nothing when the file cannot be opened, the table is missing or the key has no row,
    // so an empty result alone does not tell these apart.
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            // The text belongs to the statement and is gone after finalize, so it is copied into
            // `out` first. SQLite converts a stored integer to text here, which is why callers
            // compare with "42".
            if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    // Also reached after a failed open, since SQLite normally hands back a handle then too and it
    // still has to be closed.
    sqlite3_close(db);
    return out;
}

// Polls until `done` holds; false after a minute (a flush that never comes).
template <class Done>
bool Eventually(Done done) {
    for (int i = 0; i < 12000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

bool AllFlushed() {
    PreferenceStorage::SyncCounts c = PreferenceStorage::Syncs();
    return c.committed > 0 && c.durable == c.committed;
}

constexpr std::chrono::hours NEVER{24};  // a flush delay no test waits out

class PreferenceStoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        PreferenceStorage::Close();
        PreferenceStorage::SetSyncDelay(PreferenceStorage::SYNC_DELAY);
    }
    std::string DbPath() const { return folder.File("settings.db"); }
    TempFolder folder;
    LogCapture log;
};

TEST_F(PreferenceStoreTest, SavedValuesSurviveARestartAndDumpIsSortedByKey) {
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    PreferenceStore::SetInt("TotalCoin", 1000);
    // The quotes and the SQL fragment must come back as plain text, which pasting the value into a
    // statement would not achieve.
    PreferenceStore::SetString("name", "it's \"quoted\"; DROP TABLE prefs; --");
    PreferenceStore::SetInt("Alpha", -7);
    PreferenceStore::SetInt("gone", 1);
    ASSERT_TRUE(PreferenceStore::Save());
    // Both changes concern keys that are already in the file, so the second save has to remove one
    // row and replace another, not only add rows.
    PreferenceStore::DeleteKey("gone");
    PreferenceStore::SetInt("TotalCoin", 1250);  // overwrite of a saved key
    ASSERT_TRUE(PreferenceStore::Save());
    PreferenceStorage::Close();
    EXPECT_FALSE(PreferenceStore::HasKey("TotalCoin")) << "closing forgets the loaded values";

    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    EXPECT_EQ(PreferenceStore::GetInt("TotalCoin"), 1250);
    EXPECT_EQ(PreferenceStore::GetString("name"), "it's \"quoted\"; DROP TABLE prefs; --");
    EXPECT_FALSE(PreferenceStore::HasKey("gone"));
    // A key of the other type reads as the default, never as a converted value.
    EXPECT_EQ(PreferenceStore::GetInt("name", 5), 5);
    EXPECT_EQ(PreferenceStore::GetString("TotalCoin", "none"), "none");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The order is by byte value, so capitals come before small letters and "name" follows
    // "TotalCoin".
    EXPECT_EQ(PreferenceStore::Dump(),
              (Pairs{{"Alpha", "-7"}, {"TotalCoin", "1250"}, {"name", "it's \"quoted\"; DROP TABLE prefs; --"}}));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PreferenceStoreTest, PendingWritesReachTheFileOnlyOnSave) {
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    PreferenceStore::SetInt("kept", 1);
    ASSERT_TRUE(PreferenceStore::Save());
    PreferenceStore::SetInt("pending", 42);
    PreferenceStore::DeleteKey("kept");
    EXPECT_EQ(PreferenceStore::GetInt("pending"), 42) << "reads see pending writes";
    EXPECT_FALSE(PreferenceStore::HasKey("kept"));
    // Memory and file must differ at this point: the new key is not on disk yet and the deleted
    // one still is.
    EXPECT_EQ(ValueOnDisk(DbPath(), "pending"), std::nullopt);
    EXPECT_EQ(ValueOnDisk(DbPath(), "kept"), "1");

    ASSERT_TRUE(PreferenceStore::Save());
    EXPECT_EQ(ValueOnDisk(DbPath(), "pending"), "42");
    EXPECT_EQ(ValueOnDisk(DbPath(), "kept"), std::nullopt);

    PreferenceStore::SetInt("unsaved", 3);
    // Closing does not save, so the pending value is dropped.
    PreferenceStorage::Close();
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    EXPECT_FALSE(PreferenceStore::HasKey("unsaved"));
}

TEST_F(PreferenceStoreTest, SavesInsideTogetherReachTheFileAtTheOutermostEndInOneCommit) {
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    int commits = 0;
    PreferenceStorage::SetAfterCommit([&] { ++commits; });
    {
        PreferenceStore::Together outer;
        PreferenceStore::SetInt("a", 1);
        EXPECT_TRUE(PreferenceStore::Save());
        {
            PreferenceStore::Together inner;
            PreferenceStore::AddInt("b", 5, 10);
            EXPECT_TRUE(PreferenceStore::Save());
        }
        EXPECT_EQ(ValueOnDisk(DbPath(), "a"), std::nullopt) << "the inner end does not save";
        EXPECT_EQ(PreferenceStore::GetInt("b"), 15) << "reads see the waiting writes";
    }
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(ValueOnDisk(DbPath(), "a"), "1");
    EXPECT_EQ(ValueOnDisk(DbPath(), "b"), "15");
    { PreferenceStore::Together nothingAsked; }
    EXPECT_EQ(commits, 1) << "no Save() asked inside: nothing is written";
    PreferenceStorage::SetAfterCommit(nullptr);
}

// The child saves and is killed at once, with no chance to close the database or flush
// anything; everything it saved must be there, what it had not saved must not. In odd rounds the
// flush to the disk is held back, so the kill surely comes before it: a returned save lives in
// the file system's cache, which a killed process does not take with it.
TEST_F(PreferenceStoreTest, ASaveThatReturnedSurvivesKillRightAfter) {
    for (int round = 0; round < 4; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (round % 2 == 1) PreferenceStorage::SetSyncDelay(NEVER);
            if (!PreferenceStorage::Open(DbPath())) _exit(3);
            for (int i = 0; i < 50; ++i) PreferenceStore::SetInt("key" + std::to_string(i), round * 100 + i);
            PreferenceStore::SetString("round", std::to_string(round));
            if (!PreferenceStore::Save()) _exit(4);
            if (round % 2 == 1 && PreferenceStorage::Syncs().durable != 0) _exit(6);
            PreferenceStore::SetString("notSaved", "x");
            raise(SIGKILL);
            _exit(5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
        EXPECT_EQ(PreferenceStore::GetString("round"), std::to_string(round));
        for (int i = 0; i < 50; ++i) ASSERT_EQ(PreferenceStore::GetInt("key" + std::to_string(i), -1), round * 100 + i);
        EXPECT_FALSE(PreferenceStore::HasKey("notSaved"));
        PreferenceStorage::Close();
    }
    EXPECT_TRUE(log.Errors().empty());
}

// Saves return without flushing; the store's thread flushes them by itself, with no later save or
// close to prompt it, and a burst of saves takes one flush.
TEST_F(PreferenceStoreTest, SavesAreFlushedByTheStoresThreadOnePerBurst) {
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    EXPECT_FALSE(PreferenceStorage::Syncs().flushedBySaves);
    PreferenceStore::SetInt("TotalCoin", 5);
    ASSERT_TRUE(PreferenceStore::Save());
    EXPECT_TRUE(Eventually(AllFlushed)) << "the first save was never flushed";
    PreferenceStorage::Close();

    PreferenceStorage::SetSyncDelay(NEVER);
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    for (int i = 0; i < 50; ++i) {
        PreferenceStore::SetInt("TotalCoin", i);
        ASSERT_TRUE(PreferenceStore::Save());
    }
    PreferenceStorage::SyncCounts held = PreferenceStorage::Syncs();
    EXPECT_EQ(held.committed, 50u);
    EXPECT_EQ(held.durable, 0u) << "nothing is flushed before its delay";
    PreferenceStorage::SyncSoon();  // what the game does when it goes to the background
    ASSERT_TRUE(Eventually(AllFlushed));
    EXPECT_EQ(PreferenceStorage::Syncs().syncs, 1u) << "the whole burst in one flush";

    // The close flushes what is left at once, not after the delay (the test would hang).
    PreferenceStore::SetInt("TotalCoin", 99);
    ASSERT_TRUE(PreferenceStore::Save());
    PreferenceStorage::Close();
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    EXPECT_EQ(PreferenceStore::GetInt("TotalCoin"), 99);
    EXPECT_TRUE(log.Errors().empty());
}

// Save never waits for the disk: every flush of a save is made by the store's thread (counted
// through a shim over SQLite's file layer), from the first save of a start on. Without the thread
// (a delay of zero) each save flushes on the calling thread, which the count shows.
TEST_F(PreferenceStoreTest, SavesAreFlushedOnlyByTheStoresThread) {
    struct Case {
        std::chrono::milliseconds delay;
        bool callerFlushes;
    };
    for (const Case& c : {Case{PreferenceStorage::SYNC_DELAY, false}, Case{std::chrono::milliseconds(0), true}}) {
        for (int start = 0; start < 2; ++start) {  // a new settings file, then the same one again
            SCOPED_TRACE(std::to_string(c.delay.count()) + " ms, start " + std::to_string(start));
            test::SyncCountingVfs vfs;
            PreferenceStorage::SetSyncDelay(c.delay);
            ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
            const int atOpen = vfs.OnTestThread();
            for (int i = 0; i < 20; ++i) {
                PreferenceStore::SetInt("TotalCoin", i);
                ASSERT_TRUE(PreferenceStore::Save());
            }
            if (c.callerFlushes) {
                EXPECT_GE(vfs.OnTestThread() - atOpen, 20);
            } else {
                EXPECT_EQ(vfs.OnTestThread() - atOpen, 0);
                ASSERT_TRUE(Eventually(AllFlushed));
                EXPECT_GT(vfs.OnOtherThreads(), 0);
            }
            PreferenceStorage::Close();
        }
        std::filesystem::remove(DbPath());
    }
}

// With no flushing thread (a delay of zero, as in a build without journal files) every save
// waits for the disk itself, and the values keep as well.
TEST_F(PreferenceStoreTest, WithoutTheThreadEverySaveFlushesItself) {
    PreferenceStorage::SetSyncDelay(std::chrono::milliseconds(0));
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    PreferenceStore::SetInt("TotalCoin", 7);
    ASSERT_TRUE(PreferenceStore::Save());
    EXPECT_TRUE(PreferenceStorage::Syncs().flushedBySaves);
    EXPECT_EQ(ValueOnDisk(DbPath(), "TotalCoin"), "7");
}

// The journal takes every save until the thread moves it into the settings file: it must not grow
// without bound in a long session.
TEST_F(PreferenceStoreTest, TheJournalIsMovedIntoTheFileOnceItHasGrown) {
    PreferenceStorage::SetSyncDelay(std::chrono::milliseconds(1));
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    const std::string wal = DbPath() + "-wal";
    const std::string big(3000, 'x');
    uintmax_t largest = 0;
    for (int i = 0; i < 800; ++i) {  // 800 saves of a page or more each: over 3 MB of journal unmoved
        PreferenceStore::SetString("text", big + std::to_string(i));
        ASSERT_TRUE(PreferenceStore::Save());
        if (i % 100 == 99) {
            ASSERT_TRUE(Eventually(AllFlushed));
        }
        std::error_code ec;
        uintmax_t size = std::filesystem::file_size(wal, ec);
        if (!ec) largest = std::max(largest, size);
    }
    EXPECT_GE(PreferenceStorage::Syncs().checkpoints, 1u);
    EXPECT_LT(largest, 2u << 20) << "the journal grew to " << largest << " bytes";
    EXPECT_TRUE(log.Errors().empty());
}

// A flush that fails (here the thread finds a link where the settings file was, which it never
// opens) is reported once, retried, and succeeds once the file is back; the saves meanwhile
// returned at once and are all flushed in the end.
TEST_F(PreferenceStoreTest, AFailedFlushIsReportedOnceAndTriedAgain) {
    PreferenceStorage::SetSyncDelay(std::chrono::milliseconds(5));
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    const std::string moved = folder.File("moved.db");
    std::filesystem::rename(DbPath(), moved);
    std::filesystem::create_symlink(moved, DbPath());
    for (int i = 0; i < 3; ++i) {
        PreferenceStore::SetInt("TotalCoin", i);
        ASSERT_TRUE(PreferenceStore::Save());
    }
    ASSERT_TRUE(Eventually([&] { return !log.Errors().empty(); }));
    EXPECT_EQ(PreferenceStorage::Syncs().durable, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a few more tries
    EXPECT_EQ(log.Errors().size(), 1u) << "reported once, not at every try";
    EXPECT_NE(log.Errors()[0].find("tried again"), std::string::npos) << log.Errors()[0];

    std::filesystem::remove(DbPath());
    std::filesystem::rename(moved, DbPath());
    ASSERT_TRUE(Eventually(AllFlushed));
    bool again = false;
    for (const test::LogLine& line : log.Lines())
        again = again || line.text.find("reach the disk again") != std::string::npos;
    EXPECT_TRUE(again);
    PreferenceStorage::Close();
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    EXPECT_EQ(PreferenceStore::GetInt("TotalCoin"), 2);
}

// A way to produce a bad file, and whether opening must move that file away or may use it in
// place.
struct DamageCase {
    const char* name;
    void (*make)(const std::string& path);
    bool setAside;
};

void WriteGarbage(const std::string& path) {
    std::string bytes;
    // A fixed pattern gives the same bytes on each run: 7, 138, 13 and so on.
    for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
    test::WriteFile(path, bytes);
}

void WriteForeignTable(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The file is a valid database and even has a table named prefs, but with other columns, so
    // checking the table's name alone would accept it.
    sqlite3_exec(db, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Another program's database (rollback journal, no prefs table): not ours to add a table to or to
// switch to WAL.
void WriteOtherProgramsDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE contacts(name, phone); INSERT INTO contacts VALUES('a', '1');", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
}

void WriteTruncatedDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;", nullptr, nullptr,
                 nullptr);
    std::string big(3000, 'x');
    // 200 values of 3000 bytes make about 600 KB, spread over many pages. Halving the file keeps
    // the header at its start but loses pages that the header still counts.
    for (int i = 0; i < 200; ++i) {
        std::string sql = "INSERT INTO prefs VALUES('k" + std::to_string(i) + "', '" + big + "');";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

void WriteEmptyFile(const std::string& path) { test::WriteFile(path, ""); }

TEST_F(PreferenceStoreTest, ADamagedFileIsSetAsideUntouchedAndTheStoreStartsEmpty) {
    const DamageCase cases[] = {
        {"garbage bytes", WriteGarbage, true},
        {"a database of another shape", WriteForeignTable, true},
        {"another program's database", WriteOtherProgramsDatabase, true},
        {"a database cut in half", WriteTruncatedDatabase, true},
        {"an empty file (a new database)", WriteEmptyFile, false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        std::string path = dir.File("settings.db");
        c.make(path);
        // Read before Open, because opening may move the file away.
        std::string original = test::ReadFile(path);
        LogCapture capture;

        bool opened = PreferenceStorage::Open(path);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(PreferenceStore::Dump().empty());
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            std::string name = entry.path().filename().string();
            // The -wal and -shm files that SQLite may leave beside a database are skipped, so
            // `aside` holds only the database itself.
            if (name.rfind("settings.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                aside.push_back(entry.path().string());
            }
        }
        if (c.setAside) {
            ASSERT_EQ(aside.size(), 1u);
            // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
            EXPECT_TRUE(test::ReadFile(aside[0]) == original) << "the damaged file is kept byte for byte";
            ASSERT_EQ(capture.Errors().size(), 1u);
            EXPECT_NE(capture.Errors()[0].find("damaged"), std::string::npos) << capture.Errors()[0];
            EXPECT_NE(capture.Errors()[0].find(aside[0]), std::string::npos) << "the line names where it went";
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(capture.Errors().empty());
        }
        // The fresh store works and keeps what it saves.
        PreferenceStore::SetInt("after", 9);
        EXPECT_TRUE(PreferenceStore::Save());
        PreferenceStorage::Close();
        ASSERT_TRUE(PreferenceStorage::Open(path));
        EXPECT_EQ(PreferenceStore::GetInt("after"), 9);
        // The store must let go of this file before `dir` goes out of scope, and the next case
        // opens another path.
        PreferenceStorage::Close();
    }
}

TEST_F(PreferenceStoreTest, ARefusedSaveKeepsThePendingChangesForTheNextSave) {
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    PreferenceStore::SetInt("first", 1);
    ASSERT_TRUE(PreferenceStore::Save());

    // Another connection holds the write lock for longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing, so the store can still read
    // but cannot commit.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    PreferenceStore::SetInt("second", 2);
    EXPECT_FALSE(PreferenceStore::Save());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("kept"), std::string::npos) << log.Errors()[0];
    // A failed save must not undo the change in memory.
    EXPECT_EQ(PreferenceStore::GetInt("second"), 2);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Nothing is set again before this call, so "second" can reach the file only if the refused
    // change was still pending.
    EXPECT_TRUE(PreferenceStore::Save());
    PreferenceStorage::Close();
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    EXPECT_EQ(PreferenceStore::GetInt("first"), 1);
    EXPECT_EQ(PreferenceStore::GetInt("second"), 2);
}

// Runs `check` as a user that cannot write `folder` (root writes anywhere: the check then runs in a
// child that gave up root), and returns whether it passed.
bool AsUserWhoCannotWrite(const std::string& folder, bool (*check)(const std::string&)) {
    // Removes write permission from the folder itself, so no file can be created in it, including
    // the side files SQLite may need next to the database.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // The files become readable for everyone, because the child may run as a user who does not own
    // them.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::permissions(entry.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    pid_t pid = fork();
    if (pid == 0) {
        // The group is changed first: once the user id is no longer root, the process may not
        // change its group. Code 3 makes a failed switch count as a failed check.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        _exit(check(folder) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The owner needs write permission back before the folder's contents can be removed.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // Only a normal exit with code 0 counts as passed; a crash or a signal in the child gives
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PreferenceStoreTest, AReadOnlyFolderKeepsTheStoredValuesAndSavesFailAloud) {
    const std::string path = DbPath();
    ASSERT_TRUE(PreferenceStorage::Open(path));
    PreferenceStore::SetInt("PlayerCoin", 700);
    ASSERT_TRUE(PreferenceStore::Save());
    // Closed before the helper forks, so the child opens a connection of its own.
    PreferenceStorage::Close();
    const std::string before = test::ReadFile(path);

    // The check may run in another process, where a failed expectation would not reach this test,
    // so everything is gathered in one bool that becomes the exit code. The lambda captures
    // nothing because the helper takes a plain function pointer.
    EXPECT_TRUE(AsUserWhoCannotWrite(folder.Path(), [](const std::string& dir) {
        LogCapture capture;
        bool ok = PreferenceStorage::Open(dir + "/settings.db") && PreferenceStorage::IsReadOnly() &&
                  PreferenceStore::GetInt("PlayerCoin") == 700;
        ok = ok && capture.Errors().size() == 1 && capture.Errors()[0].find("saves will fail") != std::string::npos;
        PreferenceStore::SetInt("PlayerCoin", 800);
        // The new value stays readable although it could not be saved. After the close below, the
        // stored 700 is back.
        ok = ok && !PreferenceStore::Save() && PreferenceStore::GetInt("PlayerCoin") == 800;
        // Listing reads the same values and writes nothing either.
        PreferenceStorage::Close();
        ok = ok && PreferenceStorage::OpenForListing(dir + "/settings.db") &&
             PreferenceStore::GetInt("PlayerCoin") == 700;
        PreferenceStorage::Close();
        return ok;
    }));
    EXPECT_TRUE(test::ReadFile(path) == before);
}

// Listing opens read-only: a damaged file stays where it is, byte for byte, and another program's
// database keeps its journal mode (byte 18 of the header: 1 rollback, 2 WAL) and has no new table.
TEST_F(PreferenceStoreTest, ListingChangesNothingItOpens) {
    const std::string damaged = folder.File("damaged.db"), other = folder.File("other.db");
    WriteTruncatedDatabase(damaged);
    WriteOtherProgramsDatabase(other);
    // Both files are read before listing, to have the bytes to compare with afterwards.
    const std::string damagedBytes = test::ReadFile(damaged), otherBytes = test::ReadFile(other);
    EXPECT_FALSE(PreferenceStorage::OpenForListing(damaged));
    EXPECT_FALSE(PreferenceStorage::OpenForListing(other));
    EXPECT_TRUE(test::ReadFile(damaged) == damagedBytes);
    EXPECT_TRUE(test::ReadFile(other) == otherBytes);
    EXPECT_EQ(otherBytes[18], 1);
    // Counts whatever is in the folder, so a side file or a renamed copy would raise the number
    // above two.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
    EXPECT_EQ(files, 2u) << "nothing was set aside or created";
    // One error for each of the two refused files.
    EXPECT_EQ(log.Errors().size(), 2u);
}

// Two writers on one file (another copy of the game): a counter is added to what is stored at the
// save, not written back from the copy this store loaded at open.
TEST_F(PreferenceStoreTest, CountersAddToTheStoredValueInsideTheSave) {
    ASSERT_TRUE(PreferenceStorage::Open(DbPath()));
    PreferenceStore::SetInt("PlayCount", 3);
    PreferenceStore::SetInt("Full", INT_MAX - 1);
    ASSERT_TRUE(PreferenceStore::Save());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    // Changes the row behind the open store, which still holds 3 in memory. Adding 1 must then
    // save 10 + 1 = 11, not 3 + 1 = 4.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE prefs SET value = 10 WHERE key = 'PlayCount'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    PreferenceStore::AddInt("PlayCount", 1);
    EXPECT_EQ(PreferenceStore::GetInt("PlayCount"), 4) << "seen at once, from what this store knows";
    // The third argument is the start value used when the key is absent: 1000 - 200 = 800.
    PreferenceStore::AddInt("PlayerCoin", -200, 1000);  // nothing stored: counts from 1000
    // INT_MAX - 1 + 5 does not fit in an int, so the result stops at INT_MAX and does not wrap to
    // a negative number.
    PreferenceStore::AddInt("Full", 5);
    EXPECT_EQ(PreferenceStore::GetInt("PlayerCoin"), 800);
    ASSERT_TRUE(PreferenceStore::Save());
    // After the save the store shows the sum that was written, replacing the 4 it had shown
    // before.
    EXPECT_EQ(PreferenceStore::GetInt("PlayCount"), 11);
    EXPECT_EQ(ValueOnDisk(DbPath(), "PlayCount"), "11");
    EXPECT_EQ(ValueOnDisk(DbPath(), "PlayerCoin"), "800");
    EXPECT_EQ(ValueOnDisk(DbPath(), "Full"), std::to_string(INT_MAX));

    // The set replaces the stored 11, so the save must write 1 + 2 = 3 and not 11 + 2 = 13.
    PreferenceStore::SetInt("PlayCount", 1);
    PreferenceStore::AddInt("PlayCount", 2);  // after a set in the same session: adds to the set value
    ASSERT_TRUE(PreferenceStore::Save());
    EXPECT_EQ(ValueOnDisk(DbPath(), "PlayCount"), "3");
}

// Setting a value needs no open file, but saving does: the save fails with one logged error and
// the value stays readable.
TEST_F(PreferenceStoreTest, WithoutAnOpenFileSaveFailsAndKeepsTheValuesInMemory) {
    PreferenceStore::SetInt("k", 1);
    EXPECT_FALSE(PreferenceStore::Save());
    EXPECT_EQ(PreferenceStore::GetInt("k"), 1);
    EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace kovra
