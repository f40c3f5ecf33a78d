// Safe writes: a whole new file or the old one, never a write through a link planted at the
// target's or a temporary file's name, and nothing left behind by a failed, dropped or killed write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "ServiceTestSupport.h"
#include "engine/services/AtomicFile.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

TEST(AtomicFile, ReplacesTheTargetWholeAndNeverWritesThroughALink) {
    TempFolder dir, elsewhere;
    std::string victim = elsewhere.File("victim.txt");
    WriteFile(victim, "precious");
    std::string target = dir.File("remote_config.json");
    std::string error;

    ASSERT_TRUE(WriteFileAtomically(target, "one", error)) << error;
    EXPECT_EQ(ReadFile(target), "one");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // Links at the target and at the fixed temporary names of old: the link itself is replaced,
    // the file it names is never touched.
    fs::remove(target);
    fs::create_symlink(victim, target);
    fs::create_symlink(victim, target + ".tmp");
    ASSERT_TRUE(WriteFileAtomically(target, "two", error)) << error;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadFile(target), "two");
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"remote_config.json", "remote_config.json.tmp"}));

    EXPECT_FALSE(WriteFileAtomically(dir.File("missing/x.json"), "three", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(AtomicFile, ADroppedOrKilledWriteLeavesTheOldFileAndNothingElse) {
    TempFolder dir;
    std::string target = dir.File("clip.mp4");
    WriteFile(target, "old");
    std::string error;
    {
        AtomicFile file;
        ASSERT_TRUE(file.Open(target, error)) << error;
        ASSERT_TRUE(file.Write("half of a new", error)) << error;
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"clip.mp4"});

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file;
        std::string why;
        if (!file.Open(target, why) || !file.Write(std::string(1 << 20, 'x'), why)) _exit(3);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"clip.mp4"}) << "a killed write left a file";

    // Written by name through another library (as FFmpeg does), then committed.
    AtomicFile file;
    ASSERT_TRUE(file.Open(target, error)) << error;
    {
        std::FILE* f = std::fopen(file.OpenablePath().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("new", f);
        std::fclose(f);
    }
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(ReadFile(target), "new");
}

TEST(AtomicFile, AFolderOfItsOwnIsMadeAndALinkedOneRefused) {
    TempFolder dir, elsewhere;
    std::string error;
    EXPECT_TRUE(MakeOwnFolder(dir.File("clips/deeper"), error)) << error;
    EXPECT_TRUE(IsOwnFolder(dir.File("clips/deeper")));
    fs::create_directory_symlink(elsewhere.Path(), dir.File("ads-cache"));
    EXPECT_FALSE(MakeOwnFolder(dir.File("ads-cache"), error));
    EXPECT_NE(error.find("is a link"), std::string::npos) << error;
    EXPECT_FALSE(IsOwnFolder(dir.File("ads-cache")));
    WriteFile(dir.File("file"), "x");
    EXPECT_FALSE(MakeOwnFolder(dir.File("file"), error));
}

}  // namespace
}  // namespace kovra
