// A data folder on a small volume (a 256 KiB tmpfs in a mount namespace of the test's own): start
// after start of bot runs must each save, so that neither the databases and their journals nor
// the log fill the volume for good (the analytics queue, never delivered here, reaches its room
// on this volume after about 60 runs, and would fill the volume after about 200). Skipped where
// the machine allows no private mount.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr int STARTS = 14;
constexpr int RUNS_PER_START = 20;
constexpr int SKIP = 77;

bool WriteProc(const std::string& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out.flush());
}

// A mount namespace of this process alone: as root directly, else inside a user namespace that
// maps this user to root.
bool PrivateMounts() {
    if (unshare(CLONE_NEWNS) != 0) {
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        WriteProc("/proc/self/setgroups", "deny");
        if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// One start of the game on `data`: the exit code, and its stdout in `out`.
int Start(const fs::path& data, int seed, const fs::path& outFile, std::string& out) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::string seedText = std::to_string(seed), runs = std::to_string(RUNS_PER_START);
        const char* argv[] = {KOVRA_PROGRAM, "--headless",     "--autoplay", runs.c_str(),
                              "--seed",      seedText.c_str(), "--content",  KOVRA_SOURCE_DIR "/content",
                              "--data-dir",  data.c_str(),     nullptr};
        execv(KOVRA_PROGRAM, const_cast<char**>(argv));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(outFile);
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SmallVolume, EveryStartSavesItsRuns) {
    fs::path scratch = fs::temp_directory_path() / ("kovra-small-volume-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "volume");
    fs::path report = scratch / "report.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!PrivateMounts() || mount("tmpfs", (scratch / "volume").c_str(), "tmpfs", 0, "size=256k") != 0) _exit(SKIP);
        std::ofstream log(report);
        fs::path data = scratch / "volume" / "data";
        int failed = 0;
        for (int i = 1; i <= STARTS; ++i) {
            std::string out;
            int code = Start(data, i, scratch / "out.txt", out);
            bool saved = out.find("settings.db (saved)") != std::string::npos;
            log << "start " << i << ": exit " << code << (saved ? ", saved" : ", NOT saved") << "\n";
            failed += code != 0 || !saved;
        }
        for (const auto& e : fs::directory_iterator(data))
            log << "  " << e.path().filename().string() << " " << (e.is_regular_file() ? e.file_size() : 0) << "\n";
        log.close();  // _exit runs no destructor
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove_all(scratch);
    if (WIFEXITED(status) && WEXITSTATUS(status) == SKIP) GTEST_SKIP() << "no private mount on this machine";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
    std::printf("%s", text.str().c_str());
}

}  // namespace
}  // namespace kovra
