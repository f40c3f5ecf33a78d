/*
 * Feeds literal VAST XML to ParseVast and checks what a caller can rely on afterwards. The result
 * carries a kind (Ad, Empty or Malformed) that has to be looked at first, since the ad or the
 * error text only matters for the matching kind. A parsed ad then goes to
 * VastResolver::ChooseCreative, which picks one file for an ad format or reports an error code.
 * Durations, offsets and macros are checked directly on strings. The tests keep no state between
 * them, so they can run in any order, and addresses are only compared as text.
 */
#include <gtest/gtest.h>

#include "backends/ads/VastDocument.h"
#include "backends/ads/VastMacros.h"
#include "backends/ads/VastResolver.h"

namespace kovra {
namespace {

// The XML declaration has to follow the opening parenthesis directly, because XML allows nothing
// before it, not even a line break. The blanks around the title and inside the CDATA impression
// are there to be trimmed. The webm and mp4 files have the same size, so only their type can
// separate them.
constexpr const char* INLINE = R"(<?xml version="1.0"?>
<VAST version="4.1"><Ad id="a1"><InLine>
  <AdSystem>Test</AdSystem><AdTitle> Spring sale </AdTitle>
  <Pricing model="CPM" currency="EUR">3.5</Pricing>
  <Impression><![CDATA[ http://t/imp ]]></Impression>
  <Error>http://t/err?c=[ERRORCODE]</Error>
  <Creatives>
    <Creative><Linear><Duration>00:00:15.500</Duration>
      <TrackingEvents><Tracking event="start">http://t/start</Tracking><Tracking event="complete">http://t/done</Tracking></TrackingEvents>
      <VideoClicks><ClickThrough>https://shop/</ClickThrough><ClickTracking>http://t/click</ClickTracking></VideoClicks>
      <MediaFiles>
        <MediaFile delivery="streaming" type="application/x-mpegURL" width="1280" height="720">http://m/a.m3u8</MediaFile>
        <MediaFile delivery="progressive" type="video/webm" width="640" height="360">http://m/a.webm</MediaFile>
        <MediaFile delivery="progressive" type="video/mp4" width="640" height="360">http://m/a.mp4</MediaFile>
      </MediaFiles></Linear></Creative>
    <Creative><NonLinearAds><NonLinear width="728" height="90"><StaticResource creativeType="image/png">http://m/728.png</StaticResource></NonLinear>
      <NonLinear width="320" height="50"><StaticResource creativeType="image/png">http://m/320.png</StaticResource>
      <NonLinearClickThrough>https://shop/banner</NonLinearClickThrough></NonLinear></NonLinearAds></Creative>
  </Creatives></InLine></Ad></VAST>)";

// Parsing and choosing are checked apart: the parser keeps media files that cannot be played, and
// ChooseCreative is what passes over them.
TEST(VastDocument, InlineAdWithItsAddressesAndCreatives) {
    VastParseResult r = ParseVast(INLINE);
    ASSERT_EQ(r.kind, VastParseResult::Kind::Ad) << r.error;
    const VastAd& ad = r.ad;
    EXPECT_FALSE(ad.isWrapper);
    EXPECT_EQ(ad.title, "Spring sale");
    EXPECT_EQ(ad.impressions, (std::vector<std::string>{"http://t/imp"}));
    // The macro stays unexpanded in the parsed address. ExpandVastMacros fills it in a separate
    // step, when the values are known.
    EXPECT_EQ(ad.errors, (std::vector<std::string>{"http://t/err?c=[ERRORCODE]"}));
    // Must be an ASSERT: with fewer than two entries the index below would read past the end of
    // the vector.
    ASSERT_EQ(ad.tracking.size(), 2u);
    EXPECT_EQ(ad.tracking[1], (std::pair<std::string, std::string>{"complete", "http://t/done"}));
    EXPECT_DOUBLE_EQ(ad.durationSeconds, 15.5);
    EXPECT_DOUBLE_EQ(ad.priceCpm, 3.5);
    // Includes the streaming and webm files, which no format below ends up with.
    EXPECT_EQ(ad.mediaFiles.size(), 3u);
    EXPECT_EQ(ad.images.size(), 2u);

    struct Case {
        AdFormat format;
        AdCreative::Kind kind;
        const char* file;
        const char* click;
    };
    // Two formats take the linear video and its ClickThrough. The banner takes an image, and its
    // click address comes from the same NonLinear element as that image, not from the video.
    const Case cases[] = {
        {AdFormat::Rewarded, AdCreative::Kind::Video, "http://m/a.mp4", "https://shop/"},  // only progressive MP4 plays
        {AdFormat::Interstitial, AdCreative::Kind::Video, "http://m/a.mp4", "https://shop/"},
        {AdFormat::Banner, AdCreative::Kind::Image, "http://m/320.png", "https://shop/banner"},  // closest to 320x50
    };
    for (const Case& c : cases) {
        AdCreative creative;
        int code = 0;
        std::string why;
        ASSERT_TRUE(VastResolver::ChooseCreative(ad, c.format, creative, code, why)) << why;
        EXPECT_EQ(creative.kind, c.kind);
        EXPECT_EQ(creative.file, c.file);
        EXPECT_EQ(creative.clickThrough, c.click);
    }
}

// Separates a valid answer with no ad from an unreadable one. A VAST root holding only an Error
// address is Empty, while an Ad with neither InLine nor Wrapper is Malformed.
TEST(VastDocument, WrapperEmptyAndBrokenDocuments) {
    VastParseResult wrapper =
        ParseVast(R"(<VAST version="4.0"><Ad><Wrapper><VASTAdTagURI><![CDATA[http://next/vast]]></VASTAdTagURI>
      <Impression>http://w/imp</Impression><Creatives><Creative><Linear><VideoClicks><ClickTracking>http://w/click</ClickTracking></VideoClicks></Linear></Creative></Creatives>
      </Wrapper></Ad></VAST>)");
    ASSERT_EQ(wrapper.kind, VastParseResult::Kind::Ad);
    EXPECT_TRUE(wrapper.ad.isWrapper);
    EXPECT_EQ(wrapper.ad.adTagUri, "http://next/vast");
    // A wrapper's own click tracking is kept although its Linear has no media file and the
    // creative itself lies behind adTagUri.
    EXPECT_EQ(wrapper.ad.clickTracking, (std::vector<std::string>{"http://w/click"}));

    EXPECT_EQ(ParseVast(R"(<VAST version="4.1"><Error>http://e/[ERRORCODE]</Error></VAST>)").kind,
              VastParseResult::Kind::Empty);
    // In order: cut off in mid-document, not XML, the wrong root element, an Ad with no content,
    // and a Wrapper with no address to follow. Each has to leave an error text as well as the
    // kind.
    const char* broken[] = {"<VAST><Ad><InLine>", "not xml at all", "<html></html>", "<VAST><Ad id='x'></Ad></VAST>",
                            "<VAST><Ad><Wrapper></Wrapper></Ad></VAST>"};
    for (const char* text : broken) {
        VastParseResult r = ParseVast(text);
        EXPECT_EQ(r.kind, VastParseResult::Kind::Malformed) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
}

// The document itself is sound, so parsing gives an Ad and the failure appears only when choosing.
// The one file has the right type but streaming delivery, which shows that type alone is not
// enough. There is no image either, so the banner fails with the same code.
TEST(VastDocument, NoCreativeTheFormatCanShow) {
    VastParseResult r =
        ParseVast(R"(<VAST><Ad><InLine><Creatives><Creative><Linear><Duration>00:00:10</Duration><MediaFiles>
      <MediaFile delivery="streaming" type="video/mp4">http://m/live.mp4</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)");
    ASSERT_EQ(r.kind, VastParseResult::Kind::Ad);
    for (AdFormat format : {AdFormat::Rewarded, AdFormat::Interstitial, AdFormat::Banner}) {
        AdCreative creative;
        int code = 0;
        std::string why;
        EXPECT_FALSE(VastResolver::ChooseCreative(r.ad, format, creative, code, why));
        EXPECT_EQ(code, VastError::NO_SUPPORTED_MEDIA);
    }
}

// A negative result marks text that cannot be read, which keeps 0 free as a real duration or
// offset.
TEST(VastDocument, DurationsAndMacros) {
    EXPECT_DOUBLE_EQ(ParseVastDuration("00:01:02"), 62);
    EXPECT_DOUBLE_EQ(ParseVastDuration("01:00:00.250"), 3600.25);
    // The largest value accepted: 356400 + 3540 + 59 = 359999 seconds.
    EXPECT_DOUBLE_EQ(ParseVastDuration("99:59:59"), 99 * 3600.0 + 59 * 60 + 59);
    // Hours beyond HH (a server's garbage) would overflow the countdown shown under the advert.
    for (const char* bad :
         {"", "12", "00:61:00", "00:00:60", "aa:bb:cc", "00:00:05x", "100:00:00", "99999999999:00:00"})
        EXPECT_LT(ParseVastDuration(bad), 0) << bad;
    struct Offset {
        const char* text;
        double seconds;
    };
    // Percentages are taken of a 20 second advert, so 25% gives 5. A bare "5" has no unit and is
    // refused, as is anything over 100%. Blanks around the value are ignored.
    for (Offset o : {Offset{"00:00:05", 5}, Offset{"25%", 5}, Offset{" 100% ", 20}, Offset{"0%", 0}, Offset{"101%", -1},
                     Offset{"x%", -1}, Offset{"%", -1}, Offset{"5", -1}})
        EXPECT_DOUBLE_EQ(ParseVastOffset(o.text, 20), o.seconds) << o.text;
    // Giving 0 here would be wrong, since that means the very start of the advert.
    EXPECT_LT(ParseVastOffset("50%", 0), 0);  // a percentage of no duration
}

// Every known macro gets its value in its format, URL-encoded; the standard's -1 and -2 stand
// for unknown and not applicable; a macro the client does not know is left as written.
TEST(VastDocument, MacrosAreFilledEncodedOrLeft) {
    VastMacroValues v;
    // A fixed moment, 2026-01-17 08:15:07.127 UTC, so that the expanded timestamp can be compared
    // exactly.
    v.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'768'637'707'127));
    v.cacheBuster = 12345678;
    v.errorCode = 405;
    v.adPlayheadSeconds = 65.5;
    v.assetUri = "https://cdn.example/a b.mp4";
    struct Case {
        const char* address;
        std::string expanded;
    };
    // Only the inserted values are encoded; the address around them stays as written. In the fifth
    // case "[x" is not closed before the next bracket opens, so it is copied as text and the macro
    // after it is still filled. A lone bracket at the end is copied too.
    const Case cases[] = {
        {"http://e?c=[ERRORCODE]&r=[CACHEBUSTING]&again=[ERRORCODE]", "http://e?c=405&r=12345678&again=405"},
        {"t=[TIMESTAMP]", "t=2026-01-17T08%3A15%3A07.127%2B00%3A00"},
        {"p=[ADPLAYHEAD]&a=[ASSETURI]", "p=00%3A01%3A05.500&a=https%3A%2F%2Fcdn.example%2Fa%20b.mp4"},
        {"l=[LIMITADTRACKING]&g=[REGULATIONS]", "l=0&g=coppa%3A0"},
        {"x=[NOTAMACRO]&y=[x[CACHEBUSTING]&z=[", "x=[NOTAMACRO]&y=[x12345678&z=["},
        {"no macros", "no macros"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandVastMacros(c.address, v), c.expanded) << c.address;
    // Only childDirected is set, so the playhead, asset and error code show what unset values
    // expand to. The flag changes two macros at once: coppa becomes 1 and so does the ad tracking
    // limit.
    VastMacroValues child;
    child.childDirected = true;
    EXPECT_EQ(ExpandVastMacros("[REGULATIONS]|[LIMITADTRACKING]|[ADPLAYHEAD]|[ASSETURI]|[ERRORCODE]", child),
              "coppa%3A1|1|-2|-2|-2");
    // With no cacheBuster given, the digits are not known beforehand, so only the shape is
    // checked: eight characters, each a decimal digit.
    std::string busted = ExpandVastMacros("[CACHEBUSTING]", VastMacroValues{});
    EXPECT_EQ(busted.size(), 8u);
    EXPECT_EQ(busted.find_first_not_of("0123456789"), std::string::npos);
}

// The MediaFile that plays is the one that fits the screen and the link, not the first listed;
// streaming and interactive files are never chosen.
TEST(VastDocument, TheMediaFileFitsTheScreenAndTheBandwidth) {
    // The first two files would win by size on a 1280x720 screen, but one is streamed and the
    // other names an apiFramework. The hd file has no bitrate of its own, only a range from 1500
    // to 2500, whose middle is the 2000 used below.
    VastParseResult r = ParseVast(R"(<VAST version="4.1"><Ad><InLine><Creatives><Creative><Linear>
      <Duration>00:00:10</Duration><MediaFiles>
        <MediaFile delivery="streaming" type="video/mp4" width="1280" height="720">hls.mp4</MediaFile>
        <MediaFile delivery="progressive" type="video/mp4" width="1280" height="720" apiFramework="VPAID">vpaid.mp4</MediaFile>
        <MediaFile delivery="progressive" type="video/mp4" width="1920" height="1080" bitrate="4000">big.mp4</MediaFile>
        <MediaFile delivery="progressive" type="video/mp4" width="1280" height="720" minBitrate="1500" maxBitrate="2500">hd.mp4</MediaFile>
        <MediaFile delivery="progressive" type="video/mp4" width="640" height="360" bitrate="800">small.mp4</MediaFile>
      </MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)");
    ASSERT_EQ(r.kind, VastParseResult::Kind::Ad);
    struct Case {
        VastMediaFit fit;
        const char* file;
    };
    // Each fit is width, height and bandwidth in kbps, where 0 means not measured. At 1000 kbps
    // the 4000 and 2000 files are too heavy even though the hd one matches the screen, so the 800
    // one plays. Bandwidth narrows the choice but never leaves the advert without a file.
    const Case cases[] = {
        {{1280, 720, 0}, "hd.mp4"},  // the bandwidth unknown: the size decides
        {{1920, 1080, 0}, "big.mp4"},     {{640, 360, 0}, "small.mp4"},
        {{1280, 720, 1000}, "small.mp4"},  // hd.mp4 needs 2000 kbps
        {{1920, 1080, 100}, "small.mp4"},  // every file is too much: the least of them
    };
    for (const Case& c : cases) {
        AdCreative creative;
        int code = 0;
        std::string why;
        ASSERT_TRUE(VastResolver::ChooseCreative(r.ad, AdFormat::Interstitial, creative, code, why, c.fit)) << why;
        EXPECT_EQ(creative.file, c.file) << c.fit.screenWidth << "x" << c.fit.screenHeight << " at "
                                         << c.fit.bandwidthKbps;
    }
}

// Prices and address lists come from the ad server: a price no advert can have is dropped (it
// would overflow the paid value in micro-units), and each list keeps a bounded number of addresses
// (each one becomes a request of ours).
TEST(VastDocument, RemoteValuesOutOfRangeAreLeftOut) {
    struct Case {
        const char* pricing;
        double cpm;
    };
    // A price left out reads as 0 and the ad is still accepted. 1e400 is beyond what a double can
    // hold, while 1e30 is an ordinary finite double, so testing for infinity alone would let it
    // through. NaN compares false with everything, so a plain "greater than the limit" test would
    // miss it.
    const Case cases[] = {{" 0.25 ", 0.25}, {"1e400", 0}, {"nan", 0}, {"inf", 0}, {"-3", 0}, {"1e30", 0}, {"x", 0}};
    for (const Case& c : cases) {
        std::string xml = std::string("<VAST><Ad><InLine><Pricing model=\"CPM\" currency=\"USD\">") + c.pricing +
                          "</Pricing></InLine></Ad></VAST>";
        VastParseResult r = ParseVast(xml);
        ASSERT_EQ(r.kind, VastParseResult::Kind::Ad) << c.pricing;
        EXPECT_DOUBLE_EQ(r.ad.priceCpm, c.cpm) << c.pricing;
    }

    // The 5000 entries per list only prove something while VAST_MAX_LIST is smaller. The
    // impressions are numbered so that the kept end of the list can be recognised; the other lists
    // repeat one address, as only their length is checked.
    std::string many = "<VAST><Ad><InLine>";
    for (int i = 0; i < 5000; ++i)
        many += "<Impression>http://t/" + std::to_string(i) + "</Impression><Error>http://e/</Error>";
    many += "<Creatives><Creative><Linear><TrackingEvents>";
    for (int i = 0; i < 5000; ++i) many += "<Tracking event=\"start\">http://t/s</Tracking>";
    many += "</TrackingEvents><MediaFiles>";
    for (int i = 0; i < 5000; ++i) many += "<MediaFile type=\"video/mp4\">http://m/a.mp4</MediaFile>";
    many += "</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
    VastParseResult r = ParseVast(many);
    ASSERT_EQ(r.kind, VastParseResult::Kind::Ad);
    // Going over the limit shortens the list but does not make the document Malformed.
    EXPECT_EQ(r.ad.impressions.size(), VAST_MAX_LIST);
    EXPECT_EQ(r.ad.impressions.front(), "http://t/0");  // the first ones, in document order
    EXPECT_EQ(r.ad.errors.size(), VAST_MAX_LIST);
    EXPECT_EQ(r.ad.tracking.size(), VAST_MAX_LIST);
    EXPECT_EQ(r.ad.mediaFiles.size(), VAST_MAX_LIST);
}

}  // namespace
}  // namespace kovra
