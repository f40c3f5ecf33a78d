// The log: file lines with a time stamp, sinks, whole lines from many threads, number format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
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
    // The level is padded to five letters, hence two spaces after INFO. regex_match must cover the
    // whole text, so the line logged after CloseFile would fail it if it reached the file.
    std::regex shape(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO  hello\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ERROR it broke\n)");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    auto lines = capture.Lines();
    // The sinks do not depend on the file: they also get the line logged after it was closed.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_EQ(lines[1].text, "it broke");
}

TEST(LogTest, LinesFromManyThreadsArriveWhole) {
    test::TempFolder dir;
    test::LogCapture capture;
    Log::OpenFile(dir.File("kovra.log"));
    std::vector<std::thread> threads;
    // The threads may interleave their lines in any order; what must hold is that no line is
    // broken up or lost. Thread numbers stay below 8, which the single digit in the pattern relies
    // on.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(100, 'x'));
        });
    }
    // All writers must be done before the file is closed, or their late lines would be missing
    // from the count.
    for (auto& th : threads) th.join();
    Log::CloseFile();
    std::istringstream in(test::ReadFile(dir.File("kovra.log")));
    std::regex shape(R"(\S+ \S+ INFO  thread \d line \d+ x{100})");
    int count = 0;
    // A torn line fails the pattern and a lost one the count: 8 threads x 200 lines = 1600.
    for (std::string line; std::getline(in, line); ++count) ASSERT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_EQ(count, 1600);
    EXPECT_EQ(capture.Lines().size(), 1600u);
}

TEST(LogTest, OutsideTextIsQuotedEscapedAndCut) {
    struct Case {
        std::string text;
        // Limits the bytes taken from the text, not the length of the result: escapes, quotes and
        // the closing note come on top.
        size_t max;
        std::string quoted;
    };
    // The text with a zero byte is given its length, 8, because a string built from the bare
    // literal would end at that byte. In the last case the cap of 4 takes one whole three-byte
    // character and the first byte of the next; that byte alone is no longer well-formed, so it is
    // escaped as \xe2.
    const Case cases[] = {
        {"plain", 120, "\"plain\""},
        {"say \"hi\"\n", 120, "\"say \\\"hi\\\"\\n\""},
        {"\x1b[2Jgone", 120, "\"\\x1b[2Jgone\""},
        {std::string("cut\0here", 8), 120, "\"cut\\x00here\""},
        {std::string(1000, 'n'), 4, "\"nnnn\"... (1000 bytes)"},
        // Well-formed UTF-8 stays as it is; anything else is escaped byte by byte.
        {"h\xc3\xa9llo \xf0\x9f\x9a\x9a", 120, "\"h\xc3\xa9llo \xf0\x9f\x9a\x9a\""},
        {"bad \xff end", 120, "\"bad \\xff end\""},
        {"overlong \xc0\xaf", 120, "\"overlong \\xc0\\xaf\""},
        {"surrogate \xed\xa0\x80", 120, "\"surrogate \\xed\\xa0\\x80\""},
        {"cut short \xe2\x82", 120, "\"cut short \\xe2\\x82\""},
        {"\xe2\x82\xac\xe2\x82\xac", 4, "\"\xe2\x82\xac\\xe2\"... (6 bytes)"},  // a character cut by the cap
    };
    for (const Case& c : cases) EXPECT_EQ(Log::Quote(c.text, c.max), c.quoted) << c.quoted;

    // Every line is printable and bounded, whoever forgot to quote.
    test::LogCapture capture;
    // Lines logged without Quote get the same escapes but no quotation marks around them.
    Log::Error(std::string("bad \x1b]0;title\x07 name \xfe"));
    // 64 << 20 is 67108864 bytes, the number the cut line must report; the line itself has to stay
    // below 9000.
    Log::Info(std::string(64u << 20, 'x'));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "bad \\x1b]0;title\\x07 name \\xfe");
    EXPECT_LT(lines[1].text.size(), 9000u);
    EXPECT_NE(lines[1].text.find("(67108864 bytes, cut)"), std::string::npos);
}

TEST(LogTest, TheFileIsRotatedPastItsCapAtOpenAndWhileWriting) {
    test::TempFolder dir;
    test::LogCapture capture;
    const std::string path = dir.File("kovra.log");
    // 5001 bytes with the line end, already past the cap of 4096, so opening alone must move the
    // file to kovra.log.1.
    test::WriteFile(path, std::string(5000, 'o') + "\n");  // grown over earlier starts
    Log::OpenFile(path, 4096);
    EXPECT_EQ(test::ReadFile(path + ".1").size(), 5001u) << "the old file moved aside at open";
    // With its stamp, level and line end, each line takes 138 to 140 bytes. The 200 lines make
    // about 27,900 bytes, nearly seven times the cap, so the files rotate often enough that the
    // oldest ones must be dropped.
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
    // Keeps a copy of the real stderr so that it can be put back. No assertion may return between
    // here and the restore, or later tests would write their errors into this file.
    int saved = dup(2);
    int err = open(dir.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    Log::OpenFile("/dev/full");  // every write fails with "no space left"
    for (int i = 0; i < 3; ++i) Log::Info("line " + std::to_string(i));
    Log::CloseFile();
    // Buffered text must leave while descriptor 2 still points at the file; flushed after the
    // restore, it would land on the real stderr.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(err);
    std::string text = test::ReadFile(dir.File("stderr.txt"));
    size_t first = text.find("cannot write the log file /dev/full");
    // The first report must exist before the search for a second one starts behind it.
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("cannot write the log file", first + 1), std::string::npos) << "reported once:\n" << text;
    EXPECT_EQ(capture.Lines().size(), 3u) << "the sinks still get every line";
}

TEST(FormatFloatTest, ShowsTheShortFormOfEachNumber) {
    struct Case {
        float value;
        const char* text;
    };
    // The cases stand on both sides of the change to exponents: 1234567 and 0.0001 are written
    // out, 1e7 and 1.5e-5 are not. Negative zero loses its sign, and a third stops after seven
    // digits.
    const Case cases[] = {
        {0.9f, "0.9"},       {12.0f, "12"},        {1.0f / 3.0f, "0.3333333"},
        {-2.5f, "-2.5"},     {0.0f, "0"},          {-0.0f, "0"},
        {0.1f, "0.1"},       {100.25f, "100.25"},  {1234567.0f, "1234567"},
        {0.02f, "0.02"},     {1e7f, "1e+07"},      {2.0f / 3.0f, "0.6666667"},
        {0.0001f, "0.0001"}, {1.5e-5f, "1.5e-05"},
    };
    char buf[32];
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(c.value), c.text) << "value " << c.value;
        // The string is built from the returned length, so the count must leave out the closing
        // zero.
        EXPECT_EQ(std::string(buf, FormatFloatTo(c.value, buf, sizeof buf)), c.text) << "value " << c.value;
    }
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(FormatFloat(-std::numeric_limits<float>::infinity()), "-Infinity");
    // A buffer too short keeps the start and its closing zero; none at all is left alone.
    EXPECT_EQ(FormatFloatTo(1.0f / 3.0f, buf, 4), 3u);
    // Four bytes hold three characters and the zero: 0.3333333 becomes 0.3, and the returned 3 is
    // what was written, not the full length.
    EXPECT_STREQ(buf, "0.3");
    EXPECT_EQ(FormatFloatTo(-std::numeric_limits<float>::infinity(), buf, 0), 0u);
}

// Runs `body` with stderr going to a file; returns what reached it.
template <class Body>
std::string Stderr(const std::string& file, Body body) {
    // Text buffered before the call belongs to the real stderr, so it is flushed before descriptor
    // 2 is switched. The body has to return normally, because the restore is made by the plain
    // statements after it.
    std::fflush(stderr);
    int saved = dup(2);
    int err = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(err);
    return test::ReadFile(file);
}

TEST(LogTest, StderrGetsTheErrorsAndEveryLineOnlyWhenVerbose) {
    test::TempFolder dir;
    // There is no LogCapture in this test, since it quiets stderr, the very thing being read here.
    std::string quiet = Stderr(dir.File("quiet.txt"), [] {
        Log::Info("impulse 12.5 on bone 3");
        Log::Error("the disk is full");
    });
    EXPECT_EQ(quiet.find("impulse"), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("ERROR the disk is full"), std::string::npos) << quiet;
    std::string verbose = Stderr(dir.File("verbose.txt"), [] {
        Log::SetStderrVerbose(true);
        Log::Info("impulse 12.5 on bone 3");
        // The setting belongs to the whole process, so it is put back for the tests that follow.
        Log::SetStderrVerbose(false);
    });
    EXPECT_NE(verbose.find("INFO  impulse 12.5 on bone 3"), std::string::npos) << verbose;
}

TEST(LogTest, ALinkAtTheLogsNameIsNotWrittenThrough) {
    test::TempFolder dir, elsewhere;
    test::WriteFile(elsewhere.File("victim"), "precious\n");
    std::filesystem::create_symlink(elsewhere.File("victim"), dir.File("kovra.log"));
    // Must exist before OpenFile, because the refusal is reported while the file is being opened.
    test::LogCapture capture;
    Log::OpenFile(dir.File("kovra.log"));
    Log::Info("a line");
    Log::CloseFile();
    EXPECT_EQ(test::ReadFile(elsewhere.File("victim")), "precious\n");
    ASSERT_FALSE(capture.Errors().empty());
    EXPECT_NE(capture.Errors()[0].find("cannot open the log file"), std::string::npos) << capture.Errors()[0];
}

// The file may grow no further for a while (a full disk, here a file size limit, which the kernel
// enforces on every write as it does a full volume), then may again: the lines from then on
// follow the last whole line, with a note of how many the file missed.
TEST(LogTest, AfterAFullDiskTheFileResumesWithItsLastLineWhole) {
    test::TempFolder dir;
    const std::string path = dir.File("kovra.log");
    // The size limit and the ignored signal apply to a whole process, so a child takes them on and
    // the other tests run without them. An assertion failing in the child would not reach the
    // parent's results; the exit status and the file tell the parent how it went.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);  // the lines the file missed go to stderr
        Log::SetStderrEnabled(false);
        Log::OpenFile(path);
        Log::Info("before " + std::string(60, 'b'));
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit tight = limit;
        // The first line is 98 bytes, so the limit becomes 138. A refused line is 101 bytes: 40 of
        // them fit and the rest fails, which leaves a fragment for the log to clear away. The size
        // is read right after Info, so that line must already be in the file. Only the soft limit
        // is lowered; a process may raise it again up to the hard one.
        tight.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path) + 40);  // the next line half fits
        setrlimit(RLIMIT_FSIZE, &tight);
        for (int i = 0; i < 3; ++i) Log::Info("refused " + std::to_string(i) + " " + std::string(60, 'r'));
        setrlimit(RLIMIT_FSIZE, &limit);
        Log::Info("after " + std::string(60, 'a'));
        Log::CloseFile();
        // Ends the child at once, without the exit handlers and buffered output it inherited from
        // the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::istringstream in(test::ReadFile(path));
    std::vector<std::string> lines;
    // Cuts off the time stamp, 23 characters and a space. substr throws if a line is shorter than
    // that.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(24));
    // The first line, the note and the last line. A fragment of a refused line left in the file
    // would show up as a further line or spoil the text of the note.
    ASSERT_EQ(lines.size(), 3u) << test::ReadFile(path);
    EXPECT_EQ(lines[0], "INFO  before " + std::string(60, 'b'));
    EXPECT_EQ(lines[1],
              "ERROR Log: 3 lines could not be written to this file (the disk refused them); they went to stderr");
    EXPECT_EQ(lines[2], "INFO  after " + std::string(60, 'a'));
}

}  // namespace
}  // namespace kovra
