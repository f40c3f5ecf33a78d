// Services start-up, the data folder rules, the random source, application facts and which
// addresses may be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ServiceTestSupport.h"
#include "engine/Services.h"
#include "engine/services/DataFolder.h"
#include "engine/services/UrlPolicy.h"
#include "platform/assets.h"
#include "platform/prefs.h"
#include "platform/runtime.h"

namespace kovra {
namespace {

using test::LogCapture;
using test::TempFolder;

TEST(DataFolderTest, ResolvesFromTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG value wins and gets "/kovra" appended. Null, empty or relative values fall
    // through to HOME plus ".local/share/kovra", and with neither usable the result is the
    // relative "kovra-data".
    const Case cases[] = {
        {"/data/xdg", "/home/ann", "/data/xdg/kovra"},
        {"/data/xdg/", "/home/ann", "/data/xdg/kovra"},
        {nullptr, "/home/ann", "/home/ann/.local/share/kovra"},
        {"", "/home/ann", "/home/ann/.local/share/kovra"},
        {"relative/xdg", "/home/ann", "/home/ann/.local/share/kovra"},  // XDG ignores relative paths
        {nullptr, nullptr, "kovra-data"},
        {"", "", "kovra-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // Both sides are normalised, so a doubled slash such as "/data/xdg//kovra" still equals
        // "/data/xdg/kovra".
        EXPECT_EQ(std::filesystem::path(Services::ResolveDataFolder(c.xdg, c.home)).lexically_normal(),
                  std::filesystem::path(c.expected).lexically_normal());
    }
}

TEST(ServicesTest, StartMakesTheFolderWithLogAndSettingsAndStopSaves) {
    TempFolder root;
    // Neither level exists yet, so Start has to create the parent as well.
    std::string folder = root.File("nested/data");
    LogCapture log;
    ASSERT_TRUE(Services::Start(folder, 7, true));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(App::IsHeadless());
    EXPECT_EQ(std::filesystem::path(App::DataFolder()), std::filesystem::absolute(folder).lexically_normal());
    Log::Info("a line for the file");
    // No save is requested here: the value can only be read back below if Stop, or the store
    // itself, wrote it to the folder.
    PreferenceStore::SetInt("savedByStop", 11);
    Services::Stop();

    // Read after Stop, once logging to the file has ended. The two spaces after INFO are part of
    // the expected line format.
    std::string logText = test::ReadFile(folder + "/kovra.log");
    EXPECT_NE(logText.find("INFO  a line for the file"), std::string::npos) << logText;
    // The second start uses the same folder with the headless flag turned round, which shows that
    // the flag follows the argument and is not left over from the first start.
    ASSERT_TRUE(Services::Start(folder, 7, false));
    EXPECT_FALSE(App::IsHeadless());
    EXPECT_EQ(PreferenceStore::GetInt("savedByStop"), 11);
    Services::Stop();
}

TEST(ServicesTest, StartFailsWhenTheFolderCannotBeMade) {
    TempFolder root;
    // A regular file stands where a parent folder is needed, so making "file/data" fails whatever
    // rights the test runs with.
    test::WriteFile(root.File("file"), "x");
    LogCapture log;
    EXPECT_FALSE(Services::Start(root.File("file/data"), 1, true));
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(RandomTest, ASeedGivesTheSameNumbersOnEveryLibrary) {
    Random::Seed(42);
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i) ints.push_back(Random::Range(0, 1000));
    // This is the ninth draw after the seed. Adding or removing a draw above it changes the pinned
    // value.
    float f = Random::Value();
    // Pinned: the generator's sequence is fixed by the standard and the mapping is ours, so a
    // change here means a recorded run would replay differently.
    EXPECT_EQ(ints, (std::vector<int>{406, 824, 450, 662, 381, 428, 536, 144}));
    EXPECT_FLOAT_EQ(f, 0.27387407f);

    // Seeding again must restart the sequence from its first number, not carry on from the ninth
    // draw.
    Random::Seed(42);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::Range(0, 1000), ints[static_cast<size_t>(i)]);
    Random::Seed(43);
    std::vector<int> other;
    for (int i = 0; i < 8; ++i) other.push_back(Random::Range(0, 1000));
    EXPECT_NE(other, ints);
}

TEST(RandomTest, RangesStayInsideTheirBoundsAndReachEveryInteger) {
    Random::Seed(5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The integer upper bound is exclusive, so the possible values are -3 to 3.
        int v = Random::Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen.insert(v);
        // The float bounds are given in reverse on purpose: the result must still lie between
        // them, with both ends allowed.
        float f = Random::Range(2.5f, -1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 2.5f);
        float u = Random::Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    // 4 - (-3) = 7 distinct values. The fixed seed makes the 2000 draws the same on each run, so
    // this cannot fail by chance.
    EXPECT_EQ(seen.size(), 7u);
    // An empty range (5, 5) and a reversed one (5, 2) both return the first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
    // The width of this range is 2^32 - 1, which does not fit in an int, so the mapping must
    // compute it in a wider or unsigned type.
    int wide = Random::Range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
}

TEST(OpenUrlTest, OnlyWebAndStoreAddressesAreOpenable) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/a?b=c", true},
        {"market://details?id=org.example.game", true},
        {"itms-apps://itunes.apple.com/app/id123", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"https://", false},
        {"https:///path-without-host", false},
        {"market://", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {"-https://example.org", false},
        {"example.org", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
    // The 20-character prefix plus 3000 letters makes 3020 characters. The same form is accepted
    // when short, so length alone refuses it.
    EXPECT_FALSE(IsOpenableUrl("https://example.org/" + std::string(3000, 'a')));
}

TEST(OpenUrlTest, HeadlessRunsLogTheAddressAndRefuseOtherSchemes) {
    TempFolder root;
    LogCapture log;
    ASSERT_TRUE(Services::Start(root.Path(), 1, true));
    EXPECT_TRUE(App::OpenUrl("https://example.org/privacy"));
    EXPECT_FALSE(App::OpenUrl("file:///etc/passwd"));
    Services::Stop();
    std::vector<test::LogLine> lines = log.Lines();
    bool loggedAddress = false;
    // One matching Info line is enough; other lines from start and stop are ignored.
    for (const auto& l : lines)
        loggedAddress |= l.level == LogLevel::Info && l.text.find("https://example.org/privacy") != std::string::npos;
    EXPECT_TRUE(loggedAddress);
    // ASSERT rather than EXPECT, because the next line indexes the first error. That one error
    // belongs to the file address; the accepted one must add none.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("refused"), std::string::npos);
}

TEST(AppInfoTest, VersionAndIdentifierComeFromTheConfigFileWithDefaultsWhenMissing) {
    TempFolder content;
    std::filesystem::create_directories(content.File("config"));
    test::WriteFile(content.File("config/app.json"), R"({"version":"2.3.4","identifier":"org.example.test"})");
    // The content root is shared by the whole process, so it is put back at the end. The checks in
    // between are EXPECTs, which let the test run on to that line.
    std::string previousRoot = Content::Root();
    LogCapture log;
    Content::SetRoot(content.Path());
    EXPECT_EQ(App::Version(), "2.3.4");
    EXPECT_EQ(App::Identifier(), "org.example.test");
    EXPECT_TRUE(log.Errors().empty());

    // This folder has no config/app.json, so both facts fall back to defaults, and the two calls
    // together may log only one error.
    TempFolder empty;
    Content::SetRoot(empty.Path());
    EXPECT_EQ(App::Version(), "1.0.0");
    EXPECT_FALSE(App::Identifier().empty());
    EXPECT_EQ(log.Errors().size(), 1u) << "one error line, not one per call";

    // The closing brace is missing, so the file exists but does not parse.
    test::WriteFile(content.File("config/app.json"), R"({"version": 3)");
    // Names the first content folder by another spelling, such as /tmp/B/../A, which works because
    // both temporary folders share a parent. The root string therefore differs from the one used
    // at first.
    Content::SetRoot(empty.Path() + "/../" + std::filesystem::path(content.Path()).filename().string());
    EXPECT_EQ(App::Version(), "1.0.0");
    // The count is cumulative: one error for the missing file and one for the malformed one.
    EXPECT_EQ(log.Errors().size(), 2u);
    Content::SetRoot(previousRoot);
}

}  // namespace
}  // namespace kovra
