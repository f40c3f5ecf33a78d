// Script text read into timed actions, and the lines refused with their line numbers.
#include <gtest/gtest.h>

#include "app/ScriptReader.h"

namespace kovra {
namespace {

using Kind = ScriptAction::Kind;

// One script goes through ParseScript and each resulting action is compared with a hand-sorted
// table. The input is out of time order on purpose, so a reader that kept file order would fail.
TEST(ScriptReaderTest, ReadsEveryActionInTimeOrder) {
    ScriptResult r = ParseScript(
        "# a run\n"
        "\n"
        "  2.5   click  StartButton   # the big one\n"
        "3 down 100 200.5\r\n"
        "3.1 move 150 -20\n"
        "3.2 up\n"
        "1 screenshot shots/first.png\n"
        "3.2 quit\n"
        "0 click OnStartPlayButton\n"
        "4 ad complete\n"
        "3.5 ad close");
    ASSERT_EQ(r.error, "");
    struct Expected {
        double time;
        Kind kind;
        const char* name;
        Vec2 point;
        int line;
    };
    const Expected expected[] = {
        {0, Kind::Click, "OnStartPlayButton", {}, 9},
        {1, Kind::Screenshot, "shots/first.png", {}, 7},
        {2.5, Kind::Click, "StartButton", {}, 3},
        {3, Kind::Down, "", {100, 200.5f}, 4},
        {3.1, Kind::Move, "", {150, -20}, 5},
        {3.2, Kind::Up, "", {}, 6},  // equal times keep the file's order
        {3.2, Kind::Quit, "", {}, 8},
        {3.5, Kind::Ad, "close", {}, 11},
        {4, Kind::Ad, "complete", {}, 10},
    };
    // Must stop the test on a mismatch, because the loop below indexes expected by the number of
    // parsed actions.
    ASSERT_EQ(r.actions.size(), std::size(expected));
    for (size_t i = 0; i < r.actions.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared exactly, so the reader has to turn "3.1" into the same double as the literal
        // 3.1 in the table.
        EXPECT_EQ(r.actions[i].time, expected[i].time);
        EXPECT_EQ(r.actions[i].kind, expected[i].kind);
        EXPECT_EQ(r.actions[i].name, expected[i].name);
        EXPECT_EQ(r.actions[i].point, expected[i].point);
        EXPECT_EQ(r.actions[i].line, expected[i].line);
    }
    // A script with nothing to do is valid: no actions and no error.
    EXPECT_EQ(ParseScript("").actions.size(), 0u);
    EXPECT_EQ(ParseScript("# only a comment\n\n").error, "");
}

TEST(ScriptReaderTest, AnUnreadableLineIsAnErrorNamingItsLineAndNothingIsKept) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The first row has a good line before the bad one, so it also shows that actions already read
    // are dropped.
    const Case cases[] = {
        {"1 click A\nsoon click B", "line 2: the time \"soon\" is not a number of seconds from 0"},
        {"-1 up", "line 1: the time \"-1\" is not a number"},
        {"nan up", "line 1: the time \"nan\""},
        {"1.5s up", "line 1: the time \"1.5s\""},
        {"\n\n# c\n4", "line 4: an action must follow the time"},
        {"1 click", "line 1: click takes one name"},
        {"1 click Two Words", "line 1: click takes one name"},
        {"1 screenshot", "line 1: screenshot takes one name"},
        {"1 down 10", "line 1: down takes two numbers, X and Y"},
        {"1 move 10 y", "line 1: move takes two numbers, X and Y"},
        {"1 down 1 2 3", "line 1: down takes two numbers"},
        {"1 up now", "line 1: up takes nothing after it"},
        {"1 quit 0", "line 1: quit takes nothing after it"},
        {"1 up\n2 jump", "line 2: unknown action \"jump\""},
        {"1 CLICK A", "line 1: unknown action \"CLICK\""},
        {"1 ad", "line 1: ad takes close, click or complete"},
        {"1 ad skip", "line 1: ad takes close, click or complete"},
        {"1 \x1b[2Jwipe", "line 1: unknown action \"\\x1b[2Jwipe\""},  // escaped, not sent to the terminal
        {"1e400 up", "line 1: the time \"1e400\""},
    };
    for (const Case& c : cases) {
        ScriptResult r = ParseScript(c.text);
        // rfind with position 0 can only match at the start, so each table entry is a required
        // prefix and may leave out the end of the message. A script wrongly accepted fails too,
        // since an empty error has no such prefix.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << "script: " << c.text << "\nerror: " << r.error;
        EXPECT_TRUE(r.actions.empty()) << c.text;
    }
}

}  // namespace
}  // namespace kovra
