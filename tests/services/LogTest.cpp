// The log: file lines with a time stamp, sinks, whole lines from many threads, number format.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "ServiceTestSupport.h"
#include "platform/log.h"

namespace kovra {
namespace {

TEST(LogTest, LinesGoToTheFileWithATimeStampAndToTheSinksWithout) {
    test::TempFolder dir;
    test::LogCapture capture;
    Log::OpenFile(dir.File("kovra.log"));
    Log::Info("hello");
    Log::Error("it broke");
    Log::CloseFile();
    Log::Info("after close");

    std::string text = test::ReadFile(dir.File("kovra.log"));
    std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO  hello\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ERROR it broke\n)");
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
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(100, 'x'));
        });
    }
    for (auto& th : threads) th.join();
    Log::CloseFile();
    std::istringstream in(test::ReadFile(dir.File("kovra.log")));
    std::regex shape(R"(\S+ \S+ INFO  thread \d line \d+ x{100})");
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) ASSERT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_EQ(count, 1600);
    EXPECT_EQ(capture.Lines().size(), 1600u);
}

TEST(FormatFloatTest, ShowsTheShortFormOfEachNumber) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.9f, "0.9"},     {12.0f, "12"},       {1.0f / 3.0f, "0.3333333"}, {-2.5f, "-2.5"},
        {0.0f, "0"},       {-0.0f, "0"},        {0.1f, "0.1"},              {100.25f, "100.25"},
        {1234567.0f, "1234567"}, {0.02f, "0.02"}, {1e7f, "1e+07"},          {2.0f / 3.0f, "0.6666667"},
        {0.0001f, "0.0001"}, {1.5e-5f, "1.5e-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << "value " << c.value;
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(FormatFloat(-std::numeric_limits<float>::infinity()), "-Infinity");
}

}  // namespace
}  // namespace kovra
