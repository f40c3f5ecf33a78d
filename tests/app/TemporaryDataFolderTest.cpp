// A run's own data folder: made new and unique, removed at its end, and the ones of killed
// processes removed by the next one made, never through a link and never another live process's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/TemporaryDataFolder.h"
#include "support/WorldFixture.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t GonePid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(TemporaryDataFolder, LeftoversOfGoneProcessesGoAndNothingElse) {
    fs::path parent = fs::temp_directory_path() / ("kovra-tdf-test-" + std::to_string(getpid()));
    fs::remove_all(parent);
    fs::path elsewhere = parent / "elsewhere";
    fs::create_directories(elsewhere);
    test::WriteFile(elsewhere / "keep.txt", "x");
    std::string gone = std::to_string(GonePid());

    fs::path stale = parent / ("kovra-run-" + gone + "-aaaaaa");
    test::WriteFile(stale / "settings.db", "x");
    fs::create_directory_symlink(elsewhere, stale / "linked");                          // inside: removed, not followed
    fs::create_directory_symlink(elsewhere, parent / ("kovra-run-" + gone + "-link"));  // a link: left alone
    // Killed and not yet reaped by its parent: it will never remove its folder either.
    pid_t zombie = fork();
    if (zombie == 0) _exit(0);
    auto state = [&] {
        std::ifstream in("/proc/" + std::to_string(zombie) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    };
    for (int i = 0; i < 100000 && state() != 'Z'; ++i) usleep(100);
    fs::path unreaped = parent / ("kovra-run-" + std::to_string(zombie) + "-cccccc");
    fs::create_directories(unreaped);
    fs::path alive = parent / "kovra-run-1-bbbbbb";  // process 1 is alive
    fs::path other = parent / "kovra-replay-5";
    fs::create_directories(alive);
    fs::create_directories(other);

    std::string path;
    {
        TemporaryDataFolder folder;
        std::string error;
        ASSERT_TRUE(folder.Make(error, parent.string())) << error;
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path(), parent);
        EXPECT_EQ(fs::path(path).filename().string().rfind("kovra-run-" + std::to_string(getpid()) + "-", 0), 0u);
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);

        TemporaryDataFolder second;
        ASSERT_TRUE(second.Make(error, parent.string())) << error;
        EXPECT_NE(second.Path(), path);
        EXPECT_TRUE(fs::exists(path)) << "a live process's folder stays (this one's own, too)";
    }
    EXPECT_FALSE(fs::exists(path)) << "removed at its end";
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(unreaped));
    waitpid(zombie, nullptr, 0);
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt")) << "the removal went through a link";
    EXPECT_TRUE(fs::is_symlink(parent / ("kovra-run-" + gone + "-link")));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(parent);
}

}  // namespace
}  // namespace kovra
