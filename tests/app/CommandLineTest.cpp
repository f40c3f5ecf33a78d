// The command line read into options, and the lines it refuses.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace kovra {
namespace {

using Args = std::vector<std::string>;

// Nearly all options go into one line, so an option that swallowed its neighbour's value, or left
// its own behind, would upset the checks of the others.
TEST(CommandLineTest, ReadsEveryOption) {
    CommandLineResult r =
        ParseCommandLine({"--headless", "--data-dir",   "/d",       "--seed",      "18446744073709551615",
                          "--config",   "c.json",       "--script", "s.txt",       "--max-seconds",
                          "2.5",        "--screenshot", "p.png",    "--autoplay",  "3",
                          "--content",  "/c",           "--window", "720x1280",    "--record",
                          "r.kvr",      "--play",       "2:3",      "--fixed-step"});
    // An empty error is the sign of success; the options are worth checking only then.
    ASSERT_EQ(r.error, "");
    const CommandLine& o = r.options;
    EXPECT_EQ(o.command, CommandLine::Command::Run);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.dataDir, "/d");
    // The largest 64-bit unsigned value. Reading the seed through a signed integer or a double
    // would not preserve it.
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.configFile, "c.json");
    EXPECT_EQ(o.scriptFile, "s.txt");
    EXPECT_EQ(o.maxSeconds, 2.5);
    EXPECT_EQ(o.screenshotFile, "p.png");
    EXPECT_EQ(o.autoplayRuns, 3);
    EXPECT_EQ(o.contentDir, "/c");
    EXPECT_EQ(o.windowWidth, 720);
    EXPECT_EQ(o.windowHeight, 1280);
    EXPECT_EQ(o.recordFile, "r.kvr");
    // Needs a command line of its own, because --replay cannot be combined with --autoplay.
    CommandLineResult replay =
        ParseCommandLine({"--replay", "in.kvr", "--export-mp4", "out.mp4", "--clip-seconds", "6"});
    EXPECT_EQ(replay.error, "");
    EXPECT_EQ(replay.options.clipSeconds, 6.0);
    EXPECT_EQ(replay.options.replayFile, "in.kvr");
    EXPECT_EQ(replay.options.exportMp4, "out.mp4");
    EXPECT_EQ(o.playLevel, 2);
    EXPECT_EQ(o.playVehicle, 3);
    EXPECT_TRUE(o.fixedStep);

    // An empty line is valid and leaves the numbers at 0, which stands for "not given".
    CommandLineResult none = ParseCommandLine({});
    EXPECT_EQ(none.error, "");
    EXPECT_FALSE(none.options.headless);
    EXPECT_FALSE(none.options.seed || none.options.maxSeconds || none.options.autoplayRuns);

    CommandLineResult prefs = ParseCommandLine({"prefs", "--data-dir", "/d"});
    EXPECT_EQ(prefs.error, "");
    EXPECT_EQ(prefs.options.command, CommandLine::Command::Prefs);
    EXPECT_EQ(prefs.options.dataDir, "/d");
    // Help wins even when it comes after other options.
    EXPECT_EQ(ParseCommandLine({"--seed", "1", "--help"}).options.command, CommandLine::Command::Help);

    // The --json option belongs to the events command; without that word in front it is an unknown
    // option, as the refusals below show.
    CommandLineResult events = ParseCommandLine({"events", "--json", "--data-dir", "/d"});
    EXPECT_EQ(events.error, "");
    EXPECT_EQ(events.options.command, CommandLine::Command::Events);
    EXPECT_TRUE(events.options.json);
    EXPECT_EQ(events.options.dataDir, "/d");
}

// A few values are picked to slip through a loose check. "12x" looks like 12 to a reader that
// stops at the first odd character, nan is neither above nor below any limit, and "10x1280" has
// the right form but too small a width. An empty value counts as a missing one.
TEST(CommandLineTest, RefusesBadLinesWithAReason) {
    struct Case {
        Args args;
        // Only a part of the message is compared, so the wording around it can change. It must not
        // be empty, since an empty text is found in any message, even in that of a line which was
        // accepted.
        const char* errorPart;
    };
    const Case cases[] = {
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
        {{"--seed", "12x"}, "--seed needs a whole number"},
        {{"--max-seconds", "0"}, "--max-seconds needs"},
        {{"--max-seconds", "nan"}, "--max-seconds needs"},
        {{"--max-seconds", "inf"}, "--max-seconds needs"},
        {{"--autoplay", "0"}, "--autoplay needs"},
        {{"--autoplay", "2.5"}, "--autoplay needs"},
        {{"--data-dir", ""}, "--data-dir needs a value"},
        {{"--script"}, "--script needs a value"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--window", "720"}, "--window needs a size"},
        {{"--window", "10x1280"}, "--window needs a size"},
        {{"--window", "720x-5"}, "--window needs a size"},
        {{"--play", "2"}, "--play needs a level and a vehicle"},
        {{"--play", "0:1"}, "--play needs a level and a vehicle"},
        {{"--play", "1:x"}, "--play needs a level and a vehicle"},
        {{"run"}, "unknown option run"},
        {{"prefs", "--headless"}, "kovra prefs takes only --data-dir"},
        {{"events", "--seed", "1"}, "kovra events takes only --data-dir and --json"},
        {{"--json"}, "unknown option --json"},
        {{"--export-mp4", "o.mp4"}, "--export-mp4 needs --replay FILE"},
        {{"--replay", "r.kvr", "--autoplay", "2"}, "cannot be combined"},
        {{"--replay"}, "--replay needs a value"},
        {{"--replay", "r.kvr", "--clip-seconds", "6"}, "--clip-seconds needs --export-mp4"},
        {{"--replay", "r.kvr", "--export-mp4", "o.mp4", "--clip-seconds", "0"}, "--clip-seconds needs a number"},
    };
    for (const Case& c : cases) {
        CommandLineResult r = ParseCommandLine(c.args);
        // Search for the part also catches a line wrongly accepted: its error is empty, so the
        // part is not found.
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << "args[0]=" << c.args[0] << " error: " << r.error;
    }
}

}  // namespace
}  // namespace kovra
