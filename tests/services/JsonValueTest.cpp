// The JSON tree: reading plain records with defaults, error texts for bad input, writing back.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/json.h"

namespace kovra {
namespace {

// Getters do not convert between text and number, and a missing or unsuitable member yields the
// default, so callers can read a record without checking each member first.
TEST(JsonValueTest, ReadsARecordWithTypedGettersAndDefaults) {
    JsonResult r = JsonValue::Parse(R"({"gameName":"Other","weight":"10","count":3,"ratio":0.25,
        "on":true,"big":1e12,"items":[1,"two",null],"nested":{"k":"v"}})");
    ASSERT_TRUE(r) << r.error;
    // The reference points into the result, so `r` has to outlive every read below.
    const JsonValue& v = *r.value;
    EXPECT_EQ(v.GetString("gameName"), "Other");
    EXPECT_EQ(v.GetString("weight"), "10");
    EXPECT_EQ(v.GetInt("weight", -1), -1) << "a text is not read as a number";
    EXPECT_EQ(v.GetInt("count"), 3);
    EXPECT_EQ(v.GetInt("ratio"), 0);
    EXPECT_DOUBLE_EQ(v.GetNumber("ratio"), 0.25);
    // 1e12 is far above INT_MAX, 2147483647.
    EXPECT_EQ(v.GetInt("big"), INT_MAX) << "clamped, not wrapped";
    EXPECT_TRUE(v.GetBool("on"));
    EXPECT_EQ(v.GetString("missing", "dflt"), "dflt");
    EXPECT_EQ(v["items"].Size(), 3u);
    EXPECT_EQ(v["items"][1].AsString(), "two");
    EXPECT_TRUE(v["items"][2].IsNull());
    // An index past the end reads as null, just like an absent member, which is what lets the
    // chained read below go on.
    EXPECT_TRUE(v["items"][99].IsNull());
    EXPECT_EQ(v["nested"]["k"].AsString(), "v");
    EXPECT_TRUE(v["missing"]["deeper"][0].IsNull()) << "chained reads of absent members are safe";
    ASSERT_EQ(v.Members().size(), 8u);
    EXPECT_EQ(v.Members()[0].first, "gameName") << "members keep file order";
}

TEST(JsonValueTest, BadTextGivesAnErrorInsteadOfAValue) {
    // Covers empty and cut input, a missing value, a trailing comma, text after a complete value
    // and single quotes, none of which JSON allows.
    const char* bad[] = {"", "{", "{\"a\":}", "[1,2,]", "tru", "{\"a\":1} trailing", "\"unterminated", "{'a':1}"};
    for (const char* text : bad) {
        JsonResult r = JsonValue::Parse(text);
        EXPECT_FALSE(r) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
    // A NUL byte ends the text for the parser underneath: a cut or zero-filled file must not
    // read as the valid text before it.
    for (std::string text : {std::string("[1]\0garbage", 11), std::string("{\"a\":1}\0\0\0\0", 11)}) {
        // The strings in the list carry an explicit length of 11, because building them from a
        // plain literal would stop at the first NUL and hide the bytes after it.
        JsonResult cut = JsonValue::Parse(text);
        // The message is evaluated only when the check fails, which means a value exists to dump.
        EXPECT_FALSE(cut) << cut.value->Dump();
        EXPECT_NE(cut.error.find("NUL byte at offset"), std::string::npos) << cut.error;
    }
    // The brackets balance, so depth is the only reason to refuse this text. A parser that
    // recursed without a limit could run out of stack here.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    JsonResult r = JsonValue::Parse(deep);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("nesting"), std::string::npos) << r.error;
}

TEST(JsonValueTest, DumpWritesTextThatReadsBackTheSame) {
    JsonValue record;
    record.Set("name", "line\n\"quoted\" \\ tab\t\x01");
    record.Set("count", 42);
    // This is -(2^53 + 1), which a double cannot hold; passing through one would change the last
    // digit to 2.
    record.Set("negative", int64_t{-9007199254740993});
    record.Set("ratio", 0.1);
    record.Set("flag", false);
    record.Set("none", nullptr);
    // Set returns a reference to the stored member, so the pushes below change the record itself
    // and not a copy.
    JsonValue& list = record.Set("list", JsonValue::MakeArray());
    list.Push(1);
    list.Push("x");
    list.Push(JsonValue::MakeObject());
    record.Set("count", 43);  // replaces in place

    EXPECT_EQ(record.Dump(), R"({"name":"line\n\"quoted\" \\ tab\t\u0001","count":43,"negative":-9007199254740993,)"
                             R"("ratio":0.1,"flag":false,"none":null,"list":[1,"x",{}]})");
    // An indent of -1 gives the compact form and 2 the indented one; both must read back equal.
    for (int indent : {-1, 2}) {
        JsonResult back = JsonValue::Parse(record.Dump(indent));
        ASSERT_TRUE(back) << back.error;
        EXPECT_EQ(*back.value, record);
    }
    // JSON has no notation for infinity, so it is written as null and does not survive a round
    // trip.
    EXPECT_EQ(JsonValue(std::numeric_limits<double>::infinity()).Dump(), "null");
    EXPECT_EQ(JsonValue::Parse("{\"a\":[1,2]}").value->Dump(2), "{\n  \"a\": [\n    1,\n    2\n  ]\n}");
}

TEST(JsonValueTest, RepeatedKeysKeepTheLastValueAtTheFirstPlace) {
    JsonResult r = JsonValue::Parse(R"({"a":1,"b":2,"a":{"x":[3]},"c":4})");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.value->Dump(), R"({"a":{"x":[3]},"b":2,"c":4})");

    // A large object reads whole and in order, repeats folded (its reading time is measured by
    // bench_json).
    std::string text = "{";
    const int members = 100000;
    for (int i = 0; i < members; ++i) {
        std::string n = std::to_string(i);
        text.append("\"k").append(n).append("\":").append(n).append(",");
    }
    // Repeats the first key as the last member, without a trailing comma. The object therefore has
    // 100001 written members but 100000 distinct ones, with k0 still in front and holding -1.
    text += "\"k0\":-1}";
    JsonResult big = JsonValue::Parse(text);
    ASSERT_TRUE(big) << big.error;
    ASSERT_EQ(big.value->Size(), static_cast<size_t>(members));
    EXPECT_EQ(big.value->Members().front().first, "k0");
    EXPECT_EQ(big.value->GetInt("k0"), -1);
    EXPECT_EQ(big.value->Members().back().first, "k99999");
}

// Objects of many members (a 200,000-key configuration, remote values) are built and read through
// their index; the answers must be those of a small object's scan: order kept, a repeated key
// replaced in place, erased keys gone, copies independent. How long it takes is bench_json's.
TEST(JsonValueTest, LargeObjectsSetFindAndEraseLikeSmallOnes) {
    auto key = [](const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); };
    const int members = 200000;
    JsonValue big = JsonValue::MakeObject();
    for (int i = 0; i < members; ++i) big.Set(key("k", i), i);
    big.Set("k7", "seven");  // replaced where it is
    ASSERT_EQ(big.Size(), static_cast<size_t>(members));
    EXPECT_EQ(big.Members()[7].first, "k7");
    EXPECT_EQ(big.GetString("k7"), "seven");
    EXPECT_EQ(big.GetInt("k199999"), 199999);
    EXPECT_FALSE(big.Has("k200000"));

    JsonValue copy = big;
    big.Erase("k3");
    big.Set("k3", "back at the end");
    EXPECT_EQ(big.Members().back().first, "k3");
    EXPECT_EQ(big.GetInt("k4"), 4) << "positions after an erased member";
    EXPECT_EQ(copy.GetInt("k3"), 3) << "the copy has its own members";
    EXPECT_EQ(copy.Members()[3].first, "k3");

    // Read from text, then changed: the same index.
    JsonResult parsed = JsonValue::Parse(big.Dump());
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(*parsed.value, big);
    parsed.value->Set("k100", -100);
    EXPECT_EQ(parsed.value->GetInt("k100"), -100);
    EXPECT_EQ(parsed.value->Size(), big.Size());

    // Shrunk below the indexed size, still found.
    JsonValue small = JsonValue::MakeObject();
    for (int i = 0; i < 20; ++i) small.Set(key("s", i), i);
    for (int i = 0; i < 18; ++i) small.Erase(key("s", i));
    EXPECT_EQ(small.GetInt("s19"), 19);
    EXPECT_EQ(small.Size(), 2u);
}

// Text that is not UTF-8 (a damaged row, a file name) still writes JSON that reads back: each
// bad byte becomes U+FFFD, well-formed characters stay as they are.
TEST(JsonValueTest, BytesThatAreNotUtf8WriteAsReplacementCharacters) {
    struct Case {
        std::string text;
        std::string reads;
    };
    // Replacement goes byte by byte and not once per broken sequence: the cut three-byte character
    // leaves two bytes and gives two marks, and the surrogate gives three. The literal after \x92
    // is split because the letter b would otherwise be read as another hex digit.
    const Case cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a\x92"
         "b",
         "a\xef\xbf\xbd"
         "b"},
        {"cut\xe2\x82", "cut\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong "/"
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
    };
    for (const Case& c : cases) {
        JsonValue v(c.text);
        JsonResult back = JsonValue::Parse(v.Dump());
        ASSERT_TRUE(back) << v.Dump() << ": " << back.error;
        EXPECT_EQ(back.value->AsString(), c.reads) << v.Dump();
    }
}

TEST(JsonValueTest, NegativeZeroStaysAFloatThroughText) {
    JsonValue zero(-0.0);
    // The fraction keeps the value a float; an integer zero has no sign to carry.
    EXPECT_EQ(zero.Dump(), "-0.0");
    JsonResult back = JsonValue::Parse(zero.Dump());
    ASSERT_TRUE(back);
    // The sign bit is tested because -0.0 == 0.0 is true, so an equality check would pass even
    // with the sign lost.
    EXPECT_TRUE(std::signbit(back.value->AsNumber()));
    EXPECT_EQ(back.value->Dump(), "-0.0");
}

}  // namespace
}  // namespace kovra
