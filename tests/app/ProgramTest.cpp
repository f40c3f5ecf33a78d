// The `kovra` program run as a child process, as a player or a script would run it: exit codes,
// the headless summary, reproducible runs and the prefs listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/services/PreferenceStorage.h"
#include "platform/json.h"
#include "platform/prefs.h"
#include "support/LoopbackServer.h"
#include "support/TestClip.h"
#include "support/WorldFixture.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// What is left of a finished child process. The texts are copies, so they stay valid when the next
// run overwrites the output files.
struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, so a missing
// log shows up as a failed search in the calling test.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs kovra with `args` and a minimal environment without any display. The sanitizers' settings
// and the software GL driver's thread count pass through, so that a sanitized build's child runs
// with the suppressions and options its test run was given.
// With `tmp`, the child's temporary folders go there instead of the machine's; `extraEnv` adds
// variables of the form NAME=VALUE.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& scratch,
                      const fs::path& tmp = {}, const std::vector<std::string>& extraEnv = {}) {
    fs::path outPath = scratch / "stdout.txt", errPath = scratch / "stderr.txt";
    std::string home = "HOME=" + (scratch / "home").string();
    std::vector<std::string> env{home, "PATH=/usr/bin:/bin"};
    if (!tmp.empty()) env.push_back("TMPDIR=" + tmp.string());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS", "LP_NUM_THREADS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    return run;
}

ProgramRun RunKovra(const std::vector<std::string>& args, const fs::path& scratch, const fs::path& tmp = {},
                    const std::vector<std::string>& extraEnv = {}) {
    return RunProgram(KOVRA_PROGRAM, args, scratch, tmp, extraEnv);
}

// Log lines without their time stamps ("2025-01-31 14:05:09.042 ").
std::vector<std::string> LogWithoutTimes(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(Slurp(file));
    // The stamp takes 24 characters: 10 for the date, a space, 12 for the time and another space.
    // Shorter lines are kept whole, since substr would throw for a start past their end.
    for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 24 ? line.substr(24) : line);
    return lines;
}

// Gives each test a scratch folder with a small content folder and a path for the data folder. The
// data folder itself is not created here, so a test can tell from its absence that the program
// wrote nothing.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs that run side by side, and the
        // tests within one, out of each other's files.
        scratch = fs::temp_directory_path() / ("kovra-program-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that was cut off, and so never reached TearDown, may have left under
        // the same process id.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        data = scratch / "data";
        content = scratch / "content";
        // The version is an unlikely one, so finding it in a log shows that it was read from this
        // file.
        test::WriteFile(content / "config/app.json",
                        R"({"version":"9.8.7","identifier":"org.example.kovratest","firstScene":"Start"})");
        // A start scene with one button bound to a handler nothing offers: a click shows up as
        // the binding's error line, proof that it went through the UI dispatch.
        test::WriteFile(content / "scenes/Start.json", R"({"objects":[
          {"id":"canvas","name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
           "children":[{"id":"go","name":"GoButton","components":[
             {"type":"RectTransform","anchoredPosition":[200,100],"sizeDelta":[160,80]},
             {"type":"Image"},
             {"type":"Button","onClick":[{"target":"go","handler":"OnGo"}]}]}]}]})");
    }
    void TearDown() override { fs::remove_all(scratch); }
    fs::path scratch, data, content;
};

TEST_F(ProgramTest, AnUnreadableScriptLineStopsBeforeAnythingRuns) {
    test::WriteFile(scratch / "bad.txt", "0.5 click GoButton\n# fine so far\n1 jmup\n");
    ProgramRun run = RunKovra({"--headless", "--data-dir", data.string(), "--content", content.string(), "--script",
                               (scratch / "bad.txt").string()},
                              scratch);
    // 2 is the exit code for input the program refuses; a data folder in use gives 1 instead, as a
    // test below checks.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("line 3: unknown action \"jmup\""), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(data)) << "nothing ran, nothing was written";

    // One bad value, one content folder that does not exist and one missing script, each given
    // alone and each enough to stop the program.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--max-seconds", "soon"},
          std::vector<std::string>{"--content", (scratch / "none").string()},
          std::vector<std::string>{"--script", (scratch / "missing.txt").string()}}) {
        EXPECT_EQ(RunKovra(args, scratch).exitCode, 2) << args[0];
    }
    ProgramRun help = RunKovra({"--help"}, scratch);
    // Help that was asked for is a success and goes to standard output, not to the error stream.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--script FILE"), std::string::npos);
}

// Files named on the command line are read only when they are small regular files: a folder, a
// device that never ends or an oversized file stops the program with exit code 2 before anything
// runs, and so does a script time past the bound (it would never end a headless run).
TEST_F(ProgramTest, CommandLineFilesMustBeSmallRegularFilesWithSaneTimes) {
    fs::create_directories(scratch / "folder");
    // 5 MiB of '#'. As a script it would be a single comment line with nothing wrong in it, so the
    // size alone is the reason to refuse it.
    std::ofstream(scratch / "big.txt") << std::string(5u << 20, '#');
    // 1e300 is a finite number and quit is a known action, so only the bound on times can stop
    // this line.
    test::WriteFile(scratch / "forever.txt", "1e300 quit\n");
    struct Case {
        const char* option;
        fs::path file;
        const char* says;
    };
    // /dev/zero never reports an end, so reading it before checking its type would hang the test
    // instead of failing it.
    const Case cases[] = {
        {"--script", scratch / "folder", "is a folder"},
        {"--config", scratch / "folder", "is a folder"},
        {"--script", "/dev/zero", "is not a regular file"},
        {"--config", "/dev/zero", "is not a regular file"},
        {"--script", scratch / "big.txt", "is larger than"},
        {"--config", scratch / "big.txt", "is larger than"},
        {"--script", scratch / "missing.txt", "cannot be read"},
        {"--script", scratch / "forever.txt", "line 1: the time \"1e300\" is past"},
    };
    for (const Case& c : cases) {
        ProgramRun run = RunKovra(
            {"--headless", "--data-dir", data.string(), "--content", content.string(), c.option, c.file.string()},
            scratch);
        EXPECT_EQ(run.exitCode, 2) << c.option << " " << c.file;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.option << " " << c.file << ": " << run.err;
        EXPECT_FALSE(fs::exists(data)) << "nothing ran for " << c.option << " " << c.file;
    }
}

// A second copy on the same data folder would add to its own stale copy of the settings and write
// it back: it says who holds the folder and exits 1, and the folder is free again once the holder
// is gone.
TEST_F(ProgramTest, ASecondCopyOnTheSameDataFolderSaysSoAndExits) {
    fs::create_directories(data);
    // Here the test itself plays the first copy. The lock belongs to this open file, so the
    // descriptor has to stay open until the second copy has given up.
    int holder = open((data / "kovra.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    // The process number the message should quote: the program reads it from the lock file. The 5
    // bytes are four digits and the line end.
    ASSERT_EQ(pwrite(holder, "4242\n", 5, 0), 5);
    std::vector<std::string> args{"--headless",     "--data-dir",    data.string(), "--content",
                                  content.string(), "--max-seconds", "0.1"};
    ProgramRun second = RunKovra(args, scratch);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("in use by another kovra (process 4242)"), std::string::npos) << second.err;
    // The lock is checked before the settings are touched. Opening them first would already create
    // the file.
    EXPECT_FALSE(fs::exists(data / "settings.db")) << "the second copy opened nothing";
    // Releases the lock. The child inherited a copy of the descriptor, but RunKovra has waited for
    // it to end, so this was the last one.
    close(holder);
    ProgramRun alone = RunKovra(args, scratch);
    EXPECT_EQ(alone.exitCode, 0) << alone.err;
}

// A kovra.lock that cannot be opened for writing must not let two copies run side by side: one
// that can only be read still locks, and one that cannot be locked at all (a folder, a link) in a
// folder the game may write stops the game before it opens anything.
TEST_F(ProgramTest, AnUnusableLockFileNeverLetsTheGameRunUnlocked) {
    std::vector<std::string> args{"--headless",     "--data-dir",    data.string(), "--content",
                                  content.string(), "--max-seconds", "0.1"};
    fs::create_directories(data);
    test::WriteFile(data / "kovra.lock", "");
    fs::permissions(data / "kovra.lock", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    int holder = open((data / "kovra.lock").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    ProgramRun second = RunKovra(args, scratch);
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_NE(second.err.find("in use by another kovra"), std::string::npos) << second.err;
    close(holder);
    fs::remove_all(data);

    test::WriteFile(scratch / "victim", "precious");
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a folder");
        fs::create_directories(data);
        if (link) fs::create_symlink(scratch / "victim", data / "kovra.lock");
        else fs::create_directories(data / "kovra.lock");
        ProgramRun run = RunKovra(args, scratch);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("cannot be locked"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(data / "settings.db")) << "it ran unlocked";
        EXPECT_EQ(Slurp(scratch / "victim"), "precious");
        fs::remove_all(data);
    }
}

// Links planted at the names the game writes in its data folder point elsewhere; the game writes
// its own files in their place, or refuses, and never writes or deletes through them.
TEST_F(ProgramTest, PlantedLinksInTheDataFolderAreNeverWrittenOrPrunedThrough) {
    fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(elsewhere / "folder");
    test::WriteFile(elsewhere / "folder/0123456789abcdef.mp4", std::string(4096, 'v'));
    const char* names[] = {"remote_config.json", "remote_config.json.tmp",
                           "review_quota.json",  "review_quota.json.tmp",
                           "kovra.log",          "kovra.log.1"};
    fs::create_directories(data);
    for (const char* name : names) {
        test::WriteFile(elsewhere / name, "precious");
        fs::create_symlink(elsewhere / name, data / name);
    }
    fs::create_directory_symlink(elsewhere / "folder", data / "ads-cache");
    // A real game start: the embedded remote configuration is fetched and kept, and the advert
    // network prunes its cache to nothing at start-up.
    test::WriteFile(scratch / "vast.json",
                    R"({"adNetwork": {"vastUrl": "http://127.0.0.1:9/{format}.xml", "maxCacheBytes": 1}})");
    ProgramRun run = RunKovra({"--headless", "--data-dir", data.string(), "--content", KOVRA_SOURCE_DIR "/content",
                               "--config", (scratch / "vast.json").string(), "--seed", "2"},
                              scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : names) EXPECT_EQ(Slurp(elsewhere / name), "precious") << name;
    EXPECT_FALSE(fs::is_symlink(data / "remote_config.json")) << "the game's own file took the link's place";
    EXPECT_NE(Slurp(data / "remote_config.json").find("\"values\""), std::string::npos);
    EXPECT_EQ(fs::file_size(elsewhere / "folder/0123456789abcdef.mp4"), 4096u) << "pruned through the link";

    for (const char* db : {"settings.db", "analytics.db"}) {
        test::WriteFile(elsewhere / db, "precious");
        fs::remove(data / db);
        fs::create_symlink(elsewhere / db, data / db);
    }
    RunKovra({"--headless", "--data-dir", data.string(), "--content", content.string(), "--max-seconds", "0.1"},
             scratch);
    for (const char* db : {"settings.db", "analytics.db"}) EXPECT_EQ(Slurp(elsewhere / db), "precious") << db;
}

// app.json and --config are read once into one settings object: the version the log prints is
// the one --config gives.
#if KOVRA_WINDOW_MODULE
// The window, its GL and the mixer are a module: a run without a window never loads their
// libraries, and one that opens a window (offscreen, for a screenshot) finds the module.
TEST_F(ProgramTest, OnlyARunThatOpensAWindowLoadsTheWindowLibraries) {
    std::string shot = (scratch / "shot.png").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool window;
    } cases[] = {
        {"headless", {"--headless", "--max-seconds", "0.2"}, false},
        {"no display, nothing to capture", {"--max-seconds", "0.2"}, false},
        {"offscreen for a screenshot", {"--max-seconds", "0.2", "--screenshot", shot}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--content", content.string(), "--data-dir", data.string()});
        ProgramRun run = RunKovra(args, scratch, {}, {"LD_DEBUG=files"});
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.out;
        EXPECT_EQ(run.err.find("file=libSDL2-2.0.so.0") != std::string::npos, c.window) << c.what;
        EXPECT_EQ(run.err.find("kovra_window.so") != std::string::npos, c.window) << c.what;
        EXPECT_EQ(run.err.find("file=libavcodec"), std::string::npos) << c.what << ": no video played";
        EXPECT_EQ(run.err.find("kovra_media.so"), std::string::npos) << c.what;
    }
    EXPECT_TRUE(fs::exists(shot)) << "the module's window drew the frame";
}
#endif

// FFmpeg is a module too: a run loads it when a video first plays. A good clip then plays and a
// damaged one fails with FFmpeg's own reason; without the module (the program alone in a folder)
// both fail the way a damaged file does, after one line that names the module, and the run goes on.
TEST_F(ProgramTest, OnlyARunThatPlaysAVideoLoadsFfmpeg) {
    fs::path good = scratch / "good.mp4", bad = scratch / "bad.mp4";
    std::string error;
    ASSERT_TRUE(test::MakeClip(good.string(), {}, &error)) << error;
    test::WriteFile(bad, "not a video");
    test::WriteFile(content / "scenes/Start.json", R"({"objects":[
      {"id":"a","name":"Good","components":[{"type":"VideoPlayer","url":")" +
                                                       good.string() +
                                                       R"(","playOnAwake":true,"muted":true}]},
      {"id":"b","name":"Bad","components":[{"type":"VideoPlayer","url":")" +
                                                       bad.string() + R"(","playOnAwake":true,"muted":true}]}]})");
    fs::path alone = scratch / "alone/kovra";
    fs::create_directories(alone.parent_path());
    fs::copy_file(KOVRA_PROGRAM, alone);
    // FFmpeg's verdict comes from the decoder's worker thread, in real time, while a headless run
    // steps as fast as it can: the run with the module is long in game time (about half a second
    // of real time) so that the verdict is in before it ends. The stand-in fails on its first poll.
    struct Case {
        const char* what;
        std::string program;
        const char* seconds;
        bool module;
    } cases[] = {
        {"beside its modules", KOVRA_PROGRAM, "1200", true},
        {"alone in a folder", alone.string(), "0.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run = RunProgram(
            c.program,
            {"--headless", "--max-seconds", c.seconds, "--content", content.string(), "--data-dir", data.string()},
            scratch, {}, {"LD_DEBUG=files"});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.err.find("file=libavcodec") != std::string::npos, c.module);
        std::string log = Slurp(data / "kovra.log");
        EXPECT_EQ(log.find("cannot play " + good.string()) == std::string::npos, c.module) << log;
        EXPECT_NE(log.find("cannot play " + bad.string()), std::string::npos) << log;
        if (c.module) {
            EXPECT_NE(log.find("Invalid data found"), std::string::npos) << "FFmpeg's reason:\n" << log;
        } else {
            EXPECT_NE(log.find("media: " + (alone.parent_path() / "kovra_media.so").string() + " cannot be loaded"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("cannot play " + good.string() + ": video playback is not available"), std::string::npos)
                << log;
        }
        fs::remove_all(data);
    }
}

// app.json and --config are read once into one settings object: the version the log prints is
// the one --config gives.
TEST_F(ProgramTest, TheConfigFileSetsTheVersionTheRunReports) {
    test::WriteFile(scratch / "override.json", R"({"version":"5.6.7"})");
    ProgramRun run = RunKovra({"--headless", "--data-dir", data.string(), "--content", content.string(), "--config",
                               (scratch / "override.json").string(), "--max-seconds", "0.1", "--seed", "3"},
                              scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string log = Slurp(data / "kovra.log");
    EXPECT_NE(log.find("kovra 5.6.7 seed 3"), std::string::npos) << log;
    // The whole log is searched, so one place that still takes its version from app.json is enough
    // to fail.
    EXPECT_EQ(log.find("9.8.7"), std::string::npos) << "app.json's version is overridden everywhere";
}

TEST_F(ProgramTest, TheSameSeedAndScriptGiveTheSameRunAndAHeadlessSummary) {
    // OnGo is the name of the button's handler, while the object is called GoButton. The down,
    // move and up lines add a short drag, with two actions at the same time, 0.5, to cover their
    // order.
    test::WriteFile(scratch / "run.txt", "0.25 click OnGo\n0.5 down 5 5\n0.5 move 6 6\n0.6 up\n1 quit\n");
    // There is no --headless here: the child's environment names no display, and the program has
    // to fall back by itself and say so.
    std::vector<std::string> args{"--data-dir", data.string(), "--content", content.string(),
                                  "--seed",     "77",          "--script",  (scratch / "run.txt").string()};
    std::vector<std::vector<std::string>> logs;
    for (int i = 0; i < 2; ++i) {
        ProgramRun run = RunKovra(args, scratch);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("no display"), std::string::npos) << "without a display the run says why it is headless";
        // The script quits at 1 second, which makes 60 frames of 1/60 second each, whatever the
        // machine's speed.
        EXPECT_NE(run.out.find("simulated: 1 s in 60 frames"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("scene: Start"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("(saved)"), std::string::npos) << run.out;
        logs.push_back(LogWithoutTimes(data / "kovra.log"));
        // The second run must start from nothing, as the first did; settings or log lines left
        // behind could make the two logs differ. The log has to be read before this.
        fs::remove_all(data);
    }
    // Compared without time stamps, since only those may differ between two runs with the same
    // seed and script.
    EXPECT_EQ(logs[0], logs[1]);
    std::string joined;
    for (const std::string& l : logs[0]) joined += l + "\n";
    EXPECT_NE(joined.find("kovra 9.8.7 seed 77 headless"), std::string::npos) << joined;
    size_t click = joined.find("Script line 1: click OnGo");
    ASSERT_NE(click, std::string::npos) << joined;
    // The script's own log line contains OnGo too, so the search for the binding's message starts
    // at the end of that line.
    size_t afterClick = joined.find('\n', click);
    EXPECT_NE(joined.find("OnGo", afterClick), std::string::npos) << "the click reached the button's binding:\n"
                                                                  << joined;
}

// A plain headless start of the real game: the bot plays one run to its result and prints the
// same summary the log ends the run with. The offscreen video driver left set in the shell changes
// nothing: an unseen window that nothing drives would never end.
TEST_F(ProgramTest, WithoutADisplayAndNothingToPlayItABotPlaysOneRun) {
    ProgramRun offscreen = RunKovra(
        {"--data-dir", (scratch / "offscreen").string(), "--content", KOVRA_SOURCE_DIR "/content", "--seed", "3"},
        scratch, {}, {"SDL_VIDEODRIVER=offscreen"});
    ASSERT_EQ(offscreen.exitCode, 0) << offscreen.err;
    EXPECT_NE(offscreen.out.find("running headless"), std::string::npos) << offscreen.out;
    EXPECT_NE(offscreen.out.find("run 1: level "), std::string::npos) << offscreen.out;
    ProgramRun run =
        RunKovra({"--data-dir", data.string(), "--content", KOVRA_SOURCE_DIR "/content", "--seed", "3"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("a bot plays one run"), std::string::npos) << run.out;
    size_t at = run.out.find("run 1: level ");
    ASSERT_NE(at, std::string::npos) << run.out;
    std::string figures = run.out.substr(at + 7, run.out.find('\n', at) - at - 7);
    // The bot adds which of the level's missions the run met; the log's line ends before that.
    ASSERT_NE(figures.find(" missions "), std::string::npos) << figures;
    figures.resize(figures.find(" missions "));
    for (const char* word :
         {"vehicle ", " power ", " damage ", " coins ", " game seconds ", " truck distance ", " rider height "})
        EXPECT_NE(figures.find(word), std::string::npos) << word << " in " << figures;
    EXPECT_NE(run.out.find("scene: MyLevel"), std::string::npos) << run.out;
    std::string log = Slurp(data / "kovra.log");
    EXPECT_NE(log.find("Run summary: " + figures + "\n"), std::string::npos) << figures;
    // The console shows what a player needs; every line is in the log file.
    EXPECT_EQ(run.err.find("INFO "), std::string::npos) << run.err;
    EXPECT_NE(log.find("INFO "), std::string::npos);
}

// A headless run steps frames far faster than real time; a real configuration server that
// answers after 100 ms is still waited for: the splash counts the wait on the wall clock and the
// frames keep to real time while it lasts.
TEST_F(ProgramTest, AHeadlessSplashWaitsForARealServerInRealTime) {
    test::LoopbackServer server;
    server.server.Get("/config", [&server](const httplib::Request&, httplib::Response& res) {
        server.Pause(0.1);
        res.set_content(R"({"ns_rate_app_started_number": "3"})", "application/json");
    });
    server.server.Post("/v1/logs", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.Start();
    test::WriteFile(scratch / "cloud.json", R"({"cloud": {"backend": "http", "remoteConfigUrl": ")" +
                                                server.Url("/config") + R"(", "analyticsUrl": ")" + server.Url("") +
                                                R"("}})");
    test::WriteFile(scratch / "run.txt", "15 quit\n");
    ProgramRun run = RunKovra({"--data-dir", data.string(), "--content", KOVRA_SOURCE_DIR "/content", "--config",
                               (scratch / "cloud.json").string(), "--script", (scratch / "run.txt").string()},
                              scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string log = Slurp(data / "kovra.log");
    EXPECT_NE(log.find("SplashScene: Firebase Remote Config Success"), std::string::npos) << log;
    EXPECT_EQ(log.find("SplashScene: Firebase Remote Config Timeout"), std::string::npos);
}

TEST_F(ProgramTest, ARecordedRunReplaysAndADamagedRecordingIsRefused) {
    const fs::path rec = scratch / "run.kvr";
    const std::string game = KOVRA_SOURCE_DIR "/content";
    ProgramRun play = RunKovra({"--headless", "--data-dir", data.string(), "--content", game, "--seed", "3",
                                "--autoplay", "1", "--record", rec.string()},
                               scratch);
    ASSERT_EQ(play.exitCode, 0) << play.err;
    ASSERT_TRUE(fs::exists(rec));
    ProgramRun replay = RunKovra({"--headless", "--content", game, "--replay", rec.string()}, scratch);
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_NE(replay.out.find("replay: level 1 vehicle 1, "), std::string::npos) << replay.out;
    // Its settings folder is gone at exit: the summary sends nobody to look for a log there.
    EXPECT_EQ(replay.out.find("kovra-run-"), std::string::npos) << replay.out;

    std::string bytes = Slurp(rec);
    struct Case {
        const char* name;
        std::string bytes;
        const char* errorPart;
    };
    std::string flipped = bytes, version = bytes;
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x40);
    version[4] = 7;
    const Case cases[] = {
        {"damaged", flipped, "checksum"},
        {"truncated", bytes.substr(0, bytes.size() / 3), "truncated"},
        {"other version", version, "version 7 is not supported"},
    };
    for (const Case& c : cases) {
        test::WriteFile(scratch / "bad.kvr", c.bytes);
        ProgramRun bad =
            RunKovra({"--headless", "--content", game, "--replay", (scratch / "bad.kvr").string()}, scratch);
        EXPECT_EQ(bad.exitCode, 2) << c.name;
        EXPECT_NE(bad.err.find(c.errorPart), std::string::npos) << c.name << ": " << bad.err;
    }
}

// A headless start with the embedded cloud backend: the first wait succeeds, and the run's
// analytics events are in the data folder's queue for `kovra events`, oldest first.
TEST_F(ProgramTest, EventsListsWhatAHeadlessRunLogged) {
    ProgramRun game =
        RunKovra({"--data-dir", data.string(), "--content", KOVRA_SOURCE_DIR "/content", "--seed", "3"}, scratch);
    ASSERT_EQ(game.exitCode, 0) << game.err;
    EXPECT_NE(Slurp(data / "kovra.log").find("SplashScene: Firebase Remote Config Success"), std::string::npos);

    ProgramRun lines = RunKovra({"events", "--data-dir", data.string()}, scratch);
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    size_t config = lines.out.find(" ns_config_success (queued)\n");
    size_t start = lines.out.find(" ns_game_start_level level=1001 (queued)\n");
    size_t end = lines.out.find(" ns_game_end_level level=1001 (queued)\n");
    ASSERT_NE(config, std::string::npos) << lines.out;
    ASSERT_NE(start, std::string::npos) << lines.out;
    ASSERT_NE(end, std::string::npos) << lines.out;
    EXPECT_LT(config, start);
    EXPECT_LT(start, end);

    ProgramRun json = RunKovra({"events", "--data-dir", data.string(), "--json"}, scratch);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    JsonResult parsed = JsonValue::Parse(json.out);
    ASSERT_TRUE(parsed && parsed.value->IsArray()) << json.out;
    EXPECT_EQ(parsed.value->Size(), static_cast<size_t>(std::count(lines.out.begin(), lines.out.end(), '\n')));
    EXPECT_EQ((*parsed.value)[size_t{0}].GetString("name"), "ns_config_success");

    fs::create_directories(scratch / "fresh");
    ProgramRun fresh = RunKovra({"events", "--data-dir", (scratch / "fresh").string(), "--json"}, scratch);
    EXPECT_EQ(fresh.exitCode, 0);
    EXPECT_EQ(fresh.out, "[]\n");

    // A mistyped folder (or a file) is reported, not listed as empty, and nothing is made there;
    // the same for the settings listing.
    test::WriteFile(scratch / "a-file", "x");
    for (const char* command : {"events", "prefs"}) {
        for (const fs::path& wrong : {scratch / "missing", scratch / "a-file"}) {
            ProgramRun missing = RunKovra({command, "--data-dir", wrong.string()}, scratch);
            EXPECT_EQ(missing.exitCode, 1) << command << " " << wrong;
            EXPECT_EQ(missing.out, "") << command << " " << wrong;
            EXPECT_NE(missing.err.find(std::string("kovra ") + command + ": no such data folder"), std::string::npos)
                << missing.err;
        }
    }
    EXPECT_FALSE(fs::exists(scratch / "missing"));
}

// `kovra events` beside a game, or after one was killed: it reads what the journal holds and leaves
// the files exactly as they were (no checkpoint, no journal made or removed).
TEST_F(ProgramTest, EventsOnlyReads) {
    ASSERT_EQ(RunKovra({"--data-dir", data.string(), "--content", KOVRA_SOURCE_DIR "/content", "--seed", "3"}, scratch)
                  .exitCode,
              0);
    auto files = [&] {
        std::map<std::string, uintmax_t> sizes;
        for (const auto& e : fs::directory_iterator(data)) sizes[e.path().filename().string()] = e.file_size();
        return sizes;
    };
    auto before = files();
    ASSERT_FALSE(before.count("analytics.db-wal"));
    EXPECT_EQ(RunKovra({"events", "--data-dir", data.string()}, scratch).exitCode, 0);
    EXPECT_EQ(files(), before);

    // A game killed with an event in the journal only.
    pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open((data / "analytics.db").c_str(), &db);
        sqlite3_exec(db,
                     "INSERT INTO events(event_id, name, params, time_ns, session_id, app_version) "
                     "VALUES('e-killed', 'ns_killed_game', '{}', 1, 's', '1')",
                     nullptr, nullptr, nullptr);
        _exit(0);  // no close: the journal stays as a kill leaves it
    }
    waitpid(child, nullptr, 0);
    before = files();
    ASSERT_TRUE(before.count("analytics.db-wal"));
    ProgramRun events = RunKovra({"events", "--data-dir", data.string()}, scratch);
    EXPECT_EQ(events.exitCode, 0) << events.err;
    EXPECT_NE(events.out.find("ns_killed_game"), std::string::npos) << events.out;
    EXPECT_EQ(files(), before);
}

TEST_F(ProgramTest, PrefsPrintsEveryStoredKeySorted) {
    fs::create_directories(data);
    ASSERT_TRUE(PreferenceStorage::Open((data / "settings.db").string()));
    PreferenceStore::SetInt("TotalCoin", 1000);
    PreferenceStore::SetString("SelectedCam", "2");
    PreferenceStore::SetInt("activeRagdollIndex", 0);
    ASSERT_TRUE(PreferenceStore::Save());
    PreferenceStorage::Close();

    ProgramRun run = RunKovra({"prefs", "--data-dir", data.string()}, scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "SelectedCam=2\nTotalCoin=1000\nactiveRagdollIndex=0\n");
    fs::create_directories(scratch / "fresh");  // a folder with nothing stored yet
    ProgramRun empty = RunKovra({"prefs", "--data-dir", (scratch / "fresh").string()}, scratch);
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// Opens the settings, reads one key and closes them again, so a later child finds them free. Call
// it after the child has ended. A missing key gives an empty string. The check is an EXPECT
// because ASSERT works only in functions that return nothing.
std::string StoredText(const fs::path& data, const std::string& key) {
    EXPECT_TRUE(PreferenceStorage::Open((data / "settings.db").string()));
    std::string value = PreferenceStore::GetString(key, "");
    PreferenceStorage::Close();
    return value;
}

// The game's own content, with the bot at the wheel.
class CoinLoopProgramTest : public ProgramTest {};

TEST_F(CoinLoopProgramTest, TheBotBuysWhatItCanAffordAndPlaysWhatItOwns) {
    fs::create_directories(data);
    ASSERT_TRUE(PreferenceStorage::Open((data / "settings.db").string()));
    // Far more than the prices add up to, so that money never decides what the bot buys.
    PreferenceStore::SetInt("PlayerCoin", 100000000);
    ASSERT_TRUE(PreferenceStore::Save());
    PreferenceStorage::Close();
    ProgramRun run = RunKovra({"--headless", "--data-dir", data.string(), "--seed", "4", "--autoplay", "2"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Everything was affordable, so everything was bought before the first run.
    std::string levels = StoredText(data, "UnlockedLevels"), vehicles = StoredText(data, "UnlockedVehciles");
    // The entries are separated by spaces, so two spaces show that the list has grown past a
    // single entry. The odd spelling in the vehicles' key is how it is stored; any other would
    // read as empty.
    EXPECT_GE(std::count(levels.begin(), levels.end(), ' '), 2) << levels;
    EXPECT_GE(std::count(vehicles.begin(), vehicles.end(), ' '), 2) << vehicles;
    EXPECT_NE(run.out.find("run 2:"), std::string::npos) << run.out;
}

// --play is a tester's tool: it must not give away or take back anything the player owns, in the
// player's own folder (no --data-dir: it plays in one of its own) or in one named.
TEST_F(CoinLoopProgramTest, PlayLeavesWhatIsOwnedAloneAndRefusesAPairThatDoesNotExist) {
    fs::path home = scratch / "home/.local/share/kovra";
    for (const fs::path& folder : {home, data}) {
        fs::create_directories(folder);
        ASSERT_TRUE(PreferenceStorage::Open((folder / "settings.db").string()));
        PreferenceStore::SetString("UnlockedLevels", "1 4");
        PreferenceStore::SetString("UnlockedVehciles", "1 3");
        PreferenceStore::SetInt("SelectedLevel", 4);
        ASSERT_TRUE(PreferenceStore::Save());
        PreferenceStorage::Close();
    }
    ProgramRun named = RunKovra(
        {"--headless", "--data-dir", data.string(), "--seed", "1", "--play", "2:2", "--autoplay", "1"}, scratch);
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_NE(named.out.find("run 1: level 2 vehicle 2 "), std::string::npos) << named.out;
    ProgramRun own = RunKovra({"--headless", "--seed", "1", "--play", "2:2", "--autoplay", "1"}, scratch);
    ASSERT_EQ(own.exitCode, 0) << own.err;
    EXPECT_NE(own.out.find("run 1: level 2 vehicle 2 "), std::string::npos) << own.out;
    for (const fs::path& folder : {home, data}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(StoredText(folder, "UnlockedLevels"), "1 4");
        EXPECT_EQ(StoredText(folder, "UnlockedVehciles"), "1 3");
    }
    ASSERT_TRUE(PreferenceStorage::Open((home / "settings.db").string()));
    EXPECT_EQ(PreferenceStore::GetInt("SelectedLevel"), 4) << "the player's own folder is not touched at all";
    EXPECT_FALSE(PreferenceStore::HasKey("PlayCount"));
    PreferenceStorage::Close();

    for (const char* pair : {"42:1", "1:99"}) {
        ProgramRun refused =
            RunKovra({"--headless", "--data-dir", data.string(), "--play", pair, "--autoplay", "1"}, scratch);
        EXPECT_EQ(refused.exitCode, 2) << pair;
        EXPECT_NE(refused.err.find(pair[0] == '4' ? "there is no level 42" : "there is no vehicle 99"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.out.find("run 1:"), std::string::npos) << "nothing is played";
    }
}

// Starts kovra with `args` in the background, its stdout to `out`; the process id.
pid_t StartKovra(const std::vector<std::string>& args, const fs::path& out, const fs::path& tmp = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!tmp.empty()) setenv("TMPDIR", tmp.c_str(), 1);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(KOVRA_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KOVRA_PROGRAM, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits (a hang guard of a minute, not a measure) until `done` holds.
template <class Done>
bool Eventually(Done done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        usleep(10000);
    }
    return done();
}

// The processes (not yet ended) whose command line holds `text`.
std::vector<pid_t> ProcessesWith(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = Slurp(e.path() / "stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
        std::string cmdline = Slurp(e.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// An export killed midway leaves no clip and no part of one, and the next start clears the
// temporary data folder it had.
TEST_F(CoinLoopProgramTest, AKilledExportLeavesNothingTheNextStartDoesNotClear) {
    fs::path rec = scratch / "run.kvr", clip = scratch / "clip.mp4";
    ASSERT_EQ(RunKovra({"--headless", "--data-dir", data.string(), "--seed", "3", "--autoplay", "1", "--record",
                        rec.string()},
                       scratch)
                  .exitCode,
              0);
    fs::path out = scratch / "export.txt";
    // Its own temporary folder: any other start on this machine would clear what a killed run left.
    fs::path tmp = scratch / "tmp";
    fs::create_directories(tmp);
    pid_t exporter = StartKovra({"--replay", rec.string(), "--export-mp4", clip.string()}, out, tmp);
    ASSERT_TRUE(Eventually([&] { return Slurp(out).find("export: frame") != std::string::npos; })) << Slurp(out);
    kill(exporter, SIGKILL);
    waitpid(exporter, nullptr, 0);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(scratch))
        if (e.path().filename().string().rfind("clip.mp4", 0) == 0) left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "a part of the clip";
    std::string folder = "kovra-run-" + std::to_string(exporter) + "-";
    auto leftovers = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(tmp)) n += e.path().filename().string().rfind(folder, 0) == 0;
        return n;
    };
    EXPECT_EQ(leftovers(), 1) << "the killed export's own data folder";
    ASSERT_EQ(RunKovra({"--headless", "--data-dir", data.string(), "--max-seconds", "0.1"}, scratch, tmp).exitCode, 0);
    EXPECT_EQ(leftovers(), 0) << "the next start clears it";
}

// The signals waiting for process `pid` (its own and its group's), from /proc.
uint64_t PendingSignals(pid_t pid) {
    std::istringstream status(Slurp("/proc/" + std::to_string(pid) + "/status"));
    uint64_t pending = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            pending |= std::stoull(line.substr(7), nullptr, 16);
    return pending;
}

// Killed, balance takes its runs with it: no child plays on for nobody. The runs are held stopped
// while their parent is killed, so that none can simply finish first: each must then have the
// end signal waiting.
TEST_F(CoinLoopProgramTest, AKilledBalanceLeavesNoRunBehind) {
    fs::path report = scratch / "balance-killed";
    pid_t balance =
        StartKovra({"balance", "--runs", "200", "--jobs", "3", "--out", report.string()}, scratch / "balance.txt");
    std::string marker = (report / "work").string();
    // Runs well under way: their log is open, so they have long passed their start-up.
    auto started = [&] {
        std::vector<pid_t> runs;
        for (pid_t run : ProcessesWith(marker)) {
            std::string args = Slurp("/proc/" + std::to_string(run) + "/cmdline");
            size_t at = args.find(std::string("--data-dir") + '\0');
            if (at == std::string::npos) continue;
            std::string folder = args.substr(at + 11, args.find('\0', at + 11) - at - 11);
            if (fs::exists(fs::path(folder) / "kovra.log")) runs.push_back(run);
        }
        return runs;
    };
    ASSERT_TRUE(Eventually([&] { return started().size() >= 2; })) << "its runs never started";
    std::vector<pid_t> runs = started();
    for (pid_t run : runs) kill(run, SIGSTOP);
    kill(balance, SIGKILL);
    waitpid(balance, nullptr, 0);
    const uint64_t end = uint64_t{1} << (SIGTERM - 1);
    for (pid_t run : runs) {
        EXPECT_TRUE(Eventually([&] {
            std::vector<pid_t> live = ProcessesWith(marker);
            return std::find(live.begin(), live.end(), run) == live.end() || (PendingSignals(run) & end) != 0;
        })) << "run "
            << run << " would play on without its balance";
        kill(run, SIGKILL);  // ours to end here, by its id
    }
}

TEST_F(CoinLoopProgramTest, BalanceWritesItsFilesAndSummary) {
    fs::path out = scratch / "balance";
    // Runs the balance command, which plays the game in up to 4 jobs at a time and leaves its
    // report in the folder given by --out.
    ProgramRun run = RunKovra({"balance", "--runs", "1", "--jobs", "4", "--seed", "2", "--out", out.string()}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("median runs unlock it all"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("balance_runs_per_second="), std::string::npos);
    std::string pairs = Slurp(out / "pairs.csv");
    size_t pairLines = static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    EXPECT_GT(std::count(pairs.begin(), pairs.end(), '\n'), 4) << pairs;
    EXPECT_GT(pairLines, 4u);
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the tag.
    EXPECT_EQ(Slurp(out / "bands.svg").rfind("<svg", 0), 0u);
    // The jobs' working folder must be gone once the report is written.
    EXPECT_FALSE(fs::exists(out / "work"));

    EXPECT_EQ(RunKovra({"balance", "--jobs", "2"}, scratch).exitCode, 2);  // no --runs
    EXPECT_EQ(RunKovra({"balance", "--runs", "1", "--frob", "1"}, scratch).exitCode, 2);
    // The unknown option stands last, with no value after it. The message must still call it
    // unknown and not complain about a missing value.
    ProgramRun unknownLast = RunKovra({"balance", "--runs", "1", "--frob"}, scratch);
    EXPECT_EQ(unknownLast.exitCode, 2);
    EXPECT_NE(unknownLast.err.find("unknown option --frob"), std::string::npos) << unknownLast.err;
}

// A copy of the game's content with level 1 and vehicles 1 and 2 only: two pairs, so that balance
// runs stay short. Empty when the level scene does not hold the lists.
fs::path TwoPairContent(const fs::path& scratch) {
    fs::path game = scratch / "game";
    fs::copy(KOVRA_SOURCE_DIR "/content", game, fs::copy_options::recursive);
    std::string scene = Slurp(game / "scenes/MyLevel.json");
    for (auto [list, items] :
         {std::pair<std::string, std::string>{"levelPrefabList", R"(["templates/levels/level1.json"])"},
          {"truckAndRagdollPrefabList",
           R"(["templates/vehicles/vehicle1.json", "templates/vehicles/vehicle2.json"])"}}) {
        size_t key = scene.find("\"" + list + "\"");
        size_t open = scene.find('[', key), close = scene.find(']', open);
        if (key == std::string::npos || close == std::string::npos) return {};
        scene.replace(open, close - open + 1, items);
    }
    test::WriteFile(game / "scenes/MyLevel.json", scene);
    return game;
}

TEST_F(CoinLoopProgramTest, BalanceGivesTheSameRunsAtAnyJobCount) {
    fs::path game = TwoPairContent(scratch);
    ASSERT_FALSE(game.empty());
    auto balance = [&](int jobs, int seed) {
        fs::path out = scratch / ("balance-" + std::to_string(jobs) + "-" + std::to_string(seed));
        ProgramRun run = RunKovra({"balance", "--runs", "11", "--jobs", std::to_string(jobs), "--seed",
                                   std::to_string(seed), "--content", game.string(), "--out", out.string()},
                                  scratch);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // Eleven runs a pair are a unit of ten and one of one, whatever the job count.
        EXPECT_NE(run.out.find("11 runs of each of 2 pairs in 4 units"), std::string::npos) << run.out;
        return std::pair{Slurp(out / "runs.csv"), Slurp(out / "pairs.csv")};
    };
    auto [runs, pairs] = balance(1, 5);
    auto [runsOverThree, pairsOverThree] = balance(3, 5);
    EXPECT_EQ(runsOverThree, runs);
    EXPECT_EQ(pairsOverThree, pairs);
    EXPECT_NE(balance(3, 6).first, runs) << "the seed reaches the units";

    // In unit order: the eleven runs of level 1 with vehicle 1, then those with vehicle 2. No two
    // alike, so no two units of a pair share a seed.
    std::istringstream lines(runs);
    std::string line;
    std::getline(lines, line);  // the header
    std::vector<std::string> seen;
    while (std::getline(lines, line)) {
        std::string pair = seen.size() < 11 ? "1,1," : "1,2,";
        EXPECT_EQ(line.rfind(pair, 0), 0u) << "run " << seen.size() << ": " << line;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), line), seen.end()) << line;
        seen.push_back(line);
    }
    EXPECT_EQ(seen.size(), 22u) << runs;

    // One vehicle named: its pair plays the very runs the full report gave it.
    fs::path one = scratch / "balance-vehicle2";
    ProgramRun vehicle2 = RunKovra({"balance", "--runs", "11", "--jobs", "3", "--seed", "5", "--vehicles", "2",
                                    "--content", game.string(), "--out", one.string()},
                                   scratch);
    ASSERT_EQ(vehicle2.exitCode, 0) << vehicle2.out << vehicle2.err;
    EXPECT_NE(vehicle2.out.find("11 runs of each of 1 pairs in 2 units"), std::string::npos) << vehicle2.out;
    std::string expected = runs.substr(0, runs.find('\n') + 1);
    for (size_t i = 11; i < seen.size(); ++i) expected += seen[i] + "\n";
    EXPECT_EQ(Slurp(one / "runs.csv"), expected);
    for (const char* bad : {"0", "1,", "3", "x"})
        EXPECT_EQ(RunKovra({"balance", "--runs", "1", "--content", game.string(), "--vehicles", bad}, scratch).exitCode,
                  2)
            << bad;
}

// With an interstitial after every run, held on screen for 4 s, the bot waits for the advert to
// close and for the power slider to sweep before it presses GO: no run launches at power 0.
TEST_F(CoinLoopProgramTest, TheBotLaunchesOnlyOnceTheSliderMovesAndNoAdvertShows) {
    test::WriteFile(scratch / "values.json",
                    R"({"ns_ad_interstitial_first_show_sec": 0, "ns_ad_interstitial_next_show_sec": 0})");
    test::WriteFile(scratch / "config.json", R"({"cloud": {"backend": "local", "valuesFile": ")" +
                                                 (scratch / "values.json").string() +
                                                 R"("}, "adNetwork": {"pictureViewSeconds": 4}})");
    ProgramRun run = RunKovra({"--headless", "--data-dir", data.string(), "--seed", "5", "--play", "1:1", "--autoplay",
                               "4", "--config", (scratch / "config.json").string()},
                              scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    size_t adverts = 0;
    std::string log = Slurp(data / "kovra.log");  // information lines reach stderr only with --verbose
    for (size_t at = 0; (at = log.find("interstitial/impression", at)) != std::string::npos; ++at) ++adverts;
    EXPECT_GE(adverts, 3u) << "an advert between runs";
    std::istringstream lines(run.out);
    int runs = 0;
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(" power ");
        if (line.rfind("run ", 0) != 0 || at == std::string::npos) continue;
        ++runs;
        EXPECT_GE(std::stod(line.substr(at + 7)), 0.09) << line;
    }
    EXPECT_EQ(runs, 4) << run.out;
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& file) {
    std::string bytes = Slurp(file);
    // A PNG starts with an 8-byte signature that has "PNG" at offset 1. The length and type of the
    // first chunk take 8 bytes more, then come width and height with 4 bytes each, 24 in all. A
    // missing file reads as empty and gives 0 by 0.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        // PNG stores the highest byte first: 0, 0, 1, 64 is 256 + 64 = 320. The casts matter
        // because char may be signed; the byte 200 of the height would otherwise turn negative and
        // fill the upper bits.
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST_F(ProgramTest, RenderThumbnailsWritesAPictureOfEveryLevelAndVehicle) {
    // A printf format: %s is replaced by the one component that differs between the templates, so
    // the text must have no other percent sign.
    const char* item = R"({"objects":[{"id":"root","name":"Item","components":[%s],
        "children":[{"name":"Body","scale":[2,1,4],"components":[{"type":"MeshRenderer","mesh":"box"}]}]}]})";
    auto templ = [&](const std::string& component) {
        // snprintf cuts off what does not fit, so item and component together must stay below 512
        // characters or the JSON breaks.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, item, component.c_str());
        return std::string(buffer);
    };
    test::WriteFile(content / "templates/l1.json", templ(R"({"type":"Level","levelNo":1})"));
    test::WriteFile(content / "templates/l2.json", templ(R"({"type":"Level","levelNo":2})"));
    test::WriteFile(content / "templates/v1.json", templ(R"({"type":"TruckAndRagdoll","vehcileNo":1})"));
    // The program finds what to draw through the two lists in this scene: two levels and one
    // vehicle make the "3 of 3" expected below.
    test::WriteFile(content / "scenes/MyLevel.json", R"({"objects":[{"id":"m","name":"LevelManager","components":[
        {"type":"MyLevelManager","levelPrefabList":["templates/l1.json","templates/l2.json"],
         "truckAndRagdollPrefabList":["templates/v1.json"]}]}]})");
    // Supplies the camera and the light for the pictures; the item templates have neither.
    test::WriteFile(content / "scenes/Thumbnails.json", R"({"objects":[
        {"name":"Main Camera","components":[{"type":"Camera"}]},
        {"name":"Sun","components":[{"type":"DirectionalLight"}]}]})");
    ProgramRun run = RunKovra({"--render-thumbnails", "--content", content.string()}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("3 of 3 pictures written"), std::string::npos) << run.out;
    // The numbers in the file names match levelNo and vehcileNo in the templates, and the pictures
    // land inside the content folder.
    for (const char* name : {"level1.png", "level2.png", "vehicle1.png"}) {
        EXPECT_EQ(PngSize(content / "pictures/thumbnails" / name), (std::pair<int, int>{320, 200})) << name;
    }
    // No --data-dir was given, so the place to look is the default one below the child's home,
    // which RunKovra puts in the scratch folder.
    EXPECT_FALSE(fs::exists(scratch / "home" / ".local" / "share" / "kovra" / "settings.db"))
        << "the player's settings stay untouched";
}

}  // namespace
}  // namespace kovra
