// The log: file lines with a time stamp, sinks, whole lines from many threads, number format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "ServiceTestSupport.h"
#include "platform/log.h"

namespace kovra {
namespace {

// The pattern must match the whole file, so the line logged after CloseFile would make it fail if
// it were written there. The sinks do not depend on the file and receive all three lines.
TEST(LogTest, LinesGoToTheFileWithATimeStampAndToTheSinksWithout) {
    test::TempFolder dir;
    test::LogCapture capture;
    Log::OpenFile(dir.File("kovra.log"));
    Log::Info("hello");
    Log::Error("it broke");
    Log::CloseFile();
    Log::Info("after close");

    std::string text = test::ReadFile(dir.File("kovra.log"));
    std::regex shape(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO  hello\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ERROR it broke\n)");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_EQ(lines[1].text, "it broke");
}

TEST(LogTest, LinesFromManyThreadsArriveWhole) {
    test::TempFolder dir;
    test::LogCapture capture;
    Log::OpenFile(dir.File("kovra.log"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(100, 'x'));
        });
    }
    // All writers must finish before the file is closed, or late lines would reach only the sinks
    // and the count of 8 * 200 = 1600 would fall short.
    for (auto& th : threads) th.join();
    Log::CloseFile();
    std::istringstream in(test::ReadFile(dir.File("kovra.log")));
    // The thread number is one digit and the line ends after exactly 100 x's, so two lines mixed
    // together cannot match.
    std::regex shape(R"(\S+ \S+ INFO  thread \d line \d+ x{100})");
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) ASSERT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_EQ(count, 1600);
    EXPECT_EQ(capture.Lines().size(), 1600u);
}

TEST(LogTest, OutsideTextIsQuotedEscapedAndCut) {
    struct Case {
        std::string text;
        size_t max;
        std::string quoted;
    };
    // The limit counts bytes of the input before escaping, and the full length is given after the
    // cut. The NUL case passes its length of 8 because a plain literal would end at "cut".
    const Case cases[] = {
        {"plain", 120, "\"plain\""},
        {"say \"hi\"\n", 120, "\"say \\\"hi\\\"\\n\""},
        {"\x1b[2Jgone", 120, "\"\\x1b[2Jgone\""},
        {std::string("cut\0here", 8), 120, "\"cut\\x00here\""},
        {std::string(1000, 'n'), 4, "\"nnnn\"... (1000 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::Quote(c.text, c.max), c.quoted) << c.quoted;

    // Every line is printable and bounded, whoever forgot to quote.
    test::LogCapture capture;
    // Neither text goes through Quote, so the log itself must escape control bytes and cut long
    // lines. It adds no quotation marks here.
    Log::Error(std::string("bad \x1b]0;title\x07 name"));
    // 64 << 20 is 67108864 bytes, the number the cut line must report.
    Log::Info(std::string(64u << 20, 'x'));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "bad \\x1b]0;title\\x07 name");
    EXPECT_LT(lines[1].text.size(), 9000u);
    EXPECT_NE(lines[1].text.find("(67108864 bytes, cut)"), std::string::npos);
}

TEST(LogTest, TheFileIsRotatedPastItsCapAtOpenAndWhileWriting) {
    test::TempFolder dir;
    test::LogCapture capture;
    const std::string path = dir.File("kovra.log");
    // 5001 bytes already exceed the 4096 cap, so opening has to rename this file before the first
    // line is written.
    test::WriteFile(path, std::string(5000, 'o') + "\n");  // grown over earlier starts
    Log::OpenFile(path, 4096);
    EXPECT_EQ(test::ReadFile(path + ".1").size(), 5001u) << "the old file moved aside at open";
    // Each line takes about 140 bytes with its stamp, so 200 lines are nearly 28000 bytes, or
    // about seven files at this cap. That is enough to push the oldest ones out past .3.
    for (int i = 0; i < 200; ++i) Log::Info("line " + std::to_string(i) + " " + std::string(100, 'x'));
    Log::CloseFile();
    namespace fs = std::filesystem;
    for (const char* name : {"kovra.log", "kovra.log.1", "kovra.log.2", "kovra.log.3"}) {
        ASSERT_TRUE(fs::exists(dir.File(name))) << name;
        EXPECT_LE(fs::file_size(dir.File(name)), 5001u) << name;
    }
    EXPECT_FALSE(fs::exists(dir.File("kovra.log.4"))) << "only three old files are kept";
    EXPECT_NE(test::ReadFile(path).find("line 199 "), std::string::npos) << "the newest lines are in kovra.log";
}

TEST(LogTest, AFileThatCannotBeWrittenIsReportedOnceOnStderr) {
    test::TempFolder dir;
    test::LogCapture capture;  // quiet stderr: only the report may reach it
    // Descriptor 2 is replaced, not just the stderr stream, so the report is caught however it is
    // written. The copy in `saved` is needed to restore it.
    int saved = dup(2);
    int err = open(dir.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    Log::OpenFile("/dev/full");  // every write fails with "no space left"
    for (int i = 0; i < 3; ++i) Log::Info("line " + std::to_string(i));
    // Closing happens while stderr is still redirected, so a report made on the last flush would
    // be counted too.
    Log::CloseFile();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(err);
    std::string text = test::ReadFile(dir.File("stderr.txt"));
    // Finds the first report, then searches again from one character later; a second hit would
    // mean the failure was reported more than once.
    size_t first = text.find("cannot write the log file /dev/full");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("cannot write the log file", first + 1), std::string::npos) << "reported once:\n" << text;
    EXPECT_EQ(capture.Lines().size(), 3u) << "the sinks still get every line";
}

TEST(FormatFloatTest, ShowsTheShortFormOfEachNumber) {
    struct Case {
        float value;
        const char* text;
    };
    // Up to seven significant digits are shown, without trailing zeros. The exponent form starts
    // at 1e7 and below 0.0001, and negative zero loses its sign.
    const Case cases[] = {
        {0.9f, "0.9"},       {12.0f, "12"},        {1.0f / 3.0f, "0.3333333"},
        {-2.5f, "-2.5"},     {0.0f, "0"},          {-0.0f, "0"},
        {0.1f, "0.1"},       {100.25f, "100.25"},  {1234567.0f, "1234567"},
        {0.02f, "0.02"},     {1e7f, "1e+07"},      {2.0f / 3.0f, "0.6666667"},
        {0.0001f, "0.0001"}, {1.5e-5f, "1.5e-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << "value " << c.value;
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(FormatFloat(-std::numeric_limits<float>::infinity()), "-Infinity");
}

}  // namespace
}  // namespace kovra
