// The VAST adapter against a real ad server on loopback (cpp-httplib): inline ads, wrapper
// chains, their limit and loops, empty and broken documents, a missing media file, the cache of
// creatives and the order in which tracking requests arrive.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "AdNetworkWorld.h"
#include "backends/ads/VastTransport.h"
#include "backends/ffmpeg/FfmpegVideo.h"
#include "backends/net/CurlHttpClient.h"
#include "engine/Backends.h"
#include "support/LoopbackServer.h"

namespace kovra::test {
namespace {

// Drives the whole path from a load request to the pixels an ad server receives: a local server
// hands out documents built in memory, a curl client and VastTransport fetch them, and each ad is
// then shown, skipped or closed by hand. Every handler logs its request as one line in `hits`, and
// the tests compare that log with what they expect. Pixels arrive in parallel, so tests step
// frames until enough have come, then sort them. SetUp must start the server before StartVast
// builds the network from its address; table tests tear down and rebuild both for each row.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test steps the engine on its own thread while handlers answer on the server's threads. While
// the server runs, `hits` and `requestParams` are touched only under `mutex`, the two flags are
// atomic, and `video` is filled before the server starts and only read afterwards.
class VastAdapter : public AdNetworkWorld {
protected:
    void SetUp() override {
        AdNetworkWorld::SetUp();
        video = ReadFile(KOVRA_SOURCE_DIR "/content/ads/test_video.mp4");
        // Table tests call SetUp again on the same fixture object, so the log of the previous row
        // is still here and would be counted in the next one.
        hits.clear();
        server = std::make_unique<LoopbackServer>();  // a fresh server for every case of a table
        auto& s = server->server;
        s.Get("/vast/inline", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content(Inline("/media/video.mp4"), "application/xml");
        });
        s.Get("/vast/missing-media", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content(Inline("/media/none.mp4"), "application/xml");
        });
        // The number is how many wrappers the chain has: /vast/wrap/2 answers with wrapper wrap-2
        // pointing to /vast/wrap/1, that one with wrap-1 pointing to /vast/wrap/0, which is the
        // inline ad. The chain's length is thus chosen by the address alone.
        s.Get(R"(/vast/wrap/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            int left = std::stoi(req.matches[1]);
            if (left == 0) return res.set_content(Inline("/media/video.mp4"), "application/xml");
            res.set_content(Wrapper("wrap-" + std::to_string(left), "/vast/wrap/" + std::to_string(left - 1)),
                            "application/xml");
        });
        // loop-a and loop-b point to each other, so following them never reaches an inline ad. The
        // adapter has to notice that it is back at an address it has already fetched.
        s.Get("/vast/loop-a", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content(Wrapper("loop-a", "/vast/loop-b"), "application/xml");
        });
        s.Get("/vast/loop-b", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content(Wrapper("loop-b", "/vast/loop-a"), "application/xml");
        });
        // There is neither an ad nor an Error address in this document, so the load fails with no
        // pixel to report it to.
        s.Get("/vast/empty", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content(R"(<VAST version="4.1"/>)", "application/xml");
        });
        s.Get("/vast/broken", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content("<VAST version=\"4.1\"><Ad><InLine><AdTitle>cut", "application/xml");
        });
        // Damaged media is still served as a video, so the fetch and the load succeed and the
        // trouble appears only at playback. The flag is read on each request, which lets a test
        // mend the file between two loads.
        s.Get("/media/video.mp4", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content(damagedMedia.load() ? std::string("no video in here") : video, "video/mp4");
        });
        s.Get("/media/none.mp4", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.status = 404;
        });
        // Besides logging the hit, this keeps the query as the server decoded it, because Hit
        // drops the parameters it does not know and the macro test needs all of them.
        s.Get("/vast/full", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            {
                std::lock_guard<std::mutex> lock(mutex);
                requestParams = req.params;
            }
            res.set_content(Full(), "application/xml");
        });
        // Pods, fallbacks and wrapper attributes: documents built from named ads.
        const std::map<std::string, std::function<std::string()>> docs = {
            {"pod",
             [this] {
                 // The order in the document is deliberately not the playing order: the ads with a
                 // sequence play by number, first and then second, and `alone`, which has none, is
                 // left out while the pod works.
                 return Doc(Ad("second", "video", "sequence=\"2\"") + Ad("alone", "video") +
                            Ad("first", "video", "sequence=\"1\""));
             }},
            {"pod-broken", [this] { return Doc(Ad("first", "none", "sequence=\"1\"") + Ad("alone", "video")); }},
            {"nofollow",
             [this] { return Doc(WrapperAd("nofollow", "/vast/wrap/1", "followAdditionalWrappers=\"false\"")); }},
            {"single", [this] { return Doc(WrapperAd("single", "/vast/doc/pod", "allowMultipleAds=\"false\"")); }},
            {"fallback",
             [this] {
                 // The wrapper leads to a document without ads. With fallbackOnNoAd the next ad of
                 // the outer document plays instead; the `nofallback` entry is the same document
                 // without the attribute, and there the load fails.
                 return Doc(WrapperAd("fb", "/vast/doc/noad", "fallbackOnNoAd=\"true\"") + Ad("alone", "video"));
             }},
            {"nofallback", [this] { return Doc(WrapperAd("nofb", "/vast/doc/noad") + Ad("alone", "video")); }},
            {"noad",
             [this] {
                 // The Error address belongs to the document as a whole, since there is no ad to
                 // carry one. Its hit has no "error" in the path, so the test that collects error
                 // hits looks for /t/noad separately.
                 return "<VAST version=\"4.2\"><Error>" + server->Url("/t/noad?code=[ERRORCODE]") + "</Error></VAST>";
             }},
            {"v5", [this] { return Doc(Ad("future", "video"), "5.0"); }},
            {"interactive",
             [this] {
                 // The script file is listed ahead of the plain video. The ad is still expected to
                 // play from the video, and the file that was passed over is reported through the
                 // ad's Error address.
                 return Doc(
                     Ad("vpaid", "video", "",
                        "<MediaFile delivery=\"progressive\" type=\"application/javascript\" apiFramework=\"VPAID\">" +
                            server->Url("/media/vpaid.js") + "</MediaFile>"));
             }},
        };
        // `docs` is captured by copy because the map is local to SetUp and the handler outlives
        // it. The entries are functions, so server->Url is called only when a request arrives,
        // after the server has started.
        s.Get(R"(/vast/doc/([a-z0-9-]+))", [this, docs](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            auto it = docs.find(req.matches[1]);
            if (it == docs.end()) return void(res.status = 404);
            res.set_content(it->second(), "application/xml");
        });
        s.Get("/slow/pixel", [this](const httplib::Request& req, httplib::Response& res) {
            // Logged before the pause, so a test can see that the request has arrived while
            // `slowDone` still says that its answer has not gone out.
            Hit(req);
            server->Pause(3);
            slowDone = true;
            res.status = 204;
        });
        s.Get(R"(/t/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.status = 204;
        });
        // Every route is registered before the server starts, so no request can meet a missing
        // one.
        server->Start();
        client = std::make_unique<CurlHttpClient>();
    }
    // Both are released here instead of being left to the destructor. Members are destroyed in
    // reverse order of declaration, so `hits` and `mutex` would go before `server`, whose handlers
    // use them.
    void BeforeEngineEnds() override {
        client.reset();
        server.reset();
    }

    // The network over the VAST adapter, asking `path` of the loopback server for every advert.
    AdNetwork& StartVast(const std::string& path, const std::string& query = "?unit={unit}&format={format}") {
        std::string cache = (dataFolder / "ads-cache").string();
        // Building the settings as a JSON value leaves the quoting of the address to the library,
        // whatever `query` contains.
        JsonValue json = JsonValue::MakeObject();
        json.Set("vastUrl", server->Url(path + query));
        // With this outcome the ad stays up until the test completes, skips or closes it, so each
        // test decides how the showing ends.
        json.Set("headlessOutcome", "wait");
        std::string settings = json.Dump();
        // The transport receives the client by reference, so `client` must live as long as the
        // network that uses it. The factory captures the settings and the cache path by value,
        // since both are locals of this function.
        HttpClient* c = client.get();
        return Start(settings, [settings, cache, c](AdWorker&) {
            return std::make_shared<VastTransport>(AdNetworkSettings::Read(*JsonValue::Parse(settings).value), cache,
                                                   *c);
        });
    }

    // Lasts 6 s, which puts the quartiles at 1.5, 3 and 4.5 s; tests that step the clock rely on
    // these times. In `[ERRORCODE]]]>` the first bracket closes the macro and the remaining `]]>`
    // ends the CDATA section. With the impression and the click, a full showing fires nine pixels.
    std::string Inline(const std::string& media) const {
        std::string t = server->Url("/t/");
        std::string events;
        for (const char* e :
             {"creativeView", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "close"})
            events += std::string("<Tracking event=\"") + e + "\"><![CDATA[" + t + e + "]]></Tracking>";
        return R"(<VAST version="4.1"><Ad id="in"><InLine><AdSystem>loopback</AdSystem><AdTitle>Loopback ad</AdTitle>)"
               "<Impression><![CDATA[" +
               t +
               "impression]]></Impression>"
               "<Error><![CDATA[" +
               t +
               "error?code=[ERRORCODE]]]></Error>"
               "<Creatives><Creative><Linear><Duration>00:00:06</Duration><TrackingEvents>" +
               events +
               "</TrackingEvents>"
               "<VideoClicks><ClickThrough>https://example.com/landing</ClickThrough><ClickTracking>" +
               t +
               "click</ClickTracking></VideoClicks>"
               "<MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"480\" height=\"270\">" +
               server->Url(media) + "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
    }
    // The pixels carry the wrapper's name, such as /t/wrap-2-impression and /t/wrap-2-error, so a
    // test can tell which link of a chain reported. Unlike WrapperAd, this returns a complete
    // document.
    std::string Wrapper(const std::string& name, const std::string& next) const {
        std::string t = server->Url("/t/" + name);
        return "<VAST version=\"4.1\"><Ad><Wrapper><AdSystem>loopback</AdSystem><VASTAdTagURI><![CDATA[" +
               server->Url(next) + "]]></VASTAdTagURI><Impression>" + t + "-impression</Impression><Error><![CDATA[" +
               t + "-error?code=[ERRORCODE]]]></Error></Wrapper></Ad></VAST>";
    }

    // Takes any number of ads already joined into one string, which is how the pods and fallbacks
    // are put together. The version can be changed to try one the adapter turns down.
    std::string Doc(const std::string& ads, const std::string& version = "4.1") const {
        return "<VAST version=\"" + version + "\">" + ads + "</VAST>";
    }
    // An inline ad named `name`, its video at /media/MEDIA.mp4, its pixels /t/NAME-EVENT.
    std::string Ad(const std::string& name, const std::string& media, const std::string& attributes = "",
                   const std::string& moreFiles = "") const {
        // The name is also the ad's title, so the titles seen on screen and the pixels in the log
        // can be matched to the same ad.
        std::string t = server->Url("/t/" + name);
        return "<Ad id=\"" + name + "\" " + attributes + "><InLine><AdSystem>loopback</AdSystem><AdTitle>" + name +
               "</AdTitle><Impression>" + t + "-impression</Impression><Error><![CDATA[" + t +
               "-error?code=[ERRORCODE]]]></Error><Creatives><Creative><Linear><Duration>00:00:02</Duration>"
               "<TrackingEvents><Tracking event=\"complete\">" +
               t + "-complete</Tracking></TrackingEvents><MediaFiles>" + moreFiles +
               "<MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"480\" height=\"270\">" +
               server->Url("/media/" + media + ".mp4") +
               "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad>";
    }
    // Yields only the Ad element, so that Doc can place further ads beside it. The attributes go
    // on the Wrapper element, where the rules for following, falling back and multiple ads are
    // set.
    std::string WrapperAd(const std::string& name, const std::string& next, const std::string& attributes = "") const {
        std::string t = server->Url("/t/" + name);
        return "<Ad><Wrapper " + attributes + "><AdSystem>loopback</AdSystem><VASTAdTagURI><![CDATA[" +
               server->Url(next) + "]]></VASTAdTagURI><Impression>" + t + "-impression</Impression><Error><![CDATA[" +
               t + "-error?code=[ERRORCODE]]]></Error></Wrapper></Ad>";
    }

    // A skippable linear ad with progress offsets, verification it cannot run and macros in its
    // addresses, one of its impressions slow to answer.
    std::string Full() const {
        // The video is 6 s long and can be skipped from 2 s. Progress at 1 s is therefore reached
        // before a skip at the offset, while progress at 50%, which is 3 s, is not; one document
        // shows both outcomes.
        std::string t = server->Url("/t/");
        auto tracking = [&](const std::string& event, const std::string& name, const std::string& extra = "") {
            return "<Tracking event=\"" + event + "\"" + extra + "><![CDATA[" + t + name + "]]></Tracking>";
        };
        return R"(<VAST version="4.1"><Ad id="full"><InLine><AdSystem>loopback</AdSystem><AdTitle>Full</AdTitle>)"
               "<Impression><![CDATA[" +
               t + "impression?ph=[ADPLAYHEAD]&asset=[ASSETURI]&cb=[CACHEBUSTING]]]></Impression><Impression>" +
               server->Url("/slow/pixel") + "</Impression><Error><![CDATA[" + t +
               "error?code=[ERRORCODE]]]></Error>"
               "<AdVerifications><Verification vendor=\"v\"><JavaScriptResource apiFramework=\"omid\">"
               "<![CDATA[https://v.example/omid.js]]></JavaScriptResource><TrackingEvents>" +
               tracking("verificationNotExecuted", "verification?reason=[REASON]") +
               "</TrackingEvents></Verification></AdVerifications>"
               "<Creatives><Creative><Linear skipoffset=\"00:00:02\"><Duration>00:00:06</Duration><TrackingEvents>" +
               tracking("loaded", "loaded") + tracking("start", "start") +
               tracking("progress", "progress-1s", " offset=\"00:00:01\"") +
               tracking("progress", "progress-50", " offset=\"50%\"") + tracking("skip", "skip") +
               tracking("closeLinear", "closeLinear?ph=[ADPLAYHEAD]") +
               "</TrackingEvents>"
               "<MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"480\" height=\"270\">" +
               server->Url("/media/video.mp4") +
               "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
    }

    // Rebuilds the request from the parameters tests compare and leaves out the rest, such as the
    // changing `cb` number. An impression with a playhead becomes
    // /t/impression?ph=00:00:00.000&asset=ADDRESS, and an ad request becomes "/vast/inline
    // unit=unit/r format=rewarded". The expected strings in the tests depend on this exact
    // spelling.
    void Hit(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(mutex);
        std::string line = req.path;
        if (req.has_param("code")) line += "?code=" + req.get_param_value("code");
        if (req.has_param("reason")) line += "?reason=" + req.get_param_value("reason");
        if (req.has_param("ph")) line += "?ph=" + req.get_param_value("ph");
        if (req.has_param("asset")) line += "&asset=" + req.get_param_value("asset");
        if (req.has_param("unit"))
            line += " unit=" + req.get_param_value("unit") + " format=" + req.get_param_value("format");
        hits.push_back(line);
    }
    // Returns a copy made under the lock, so the caller can sort or filter it while handlers go on
    // adding lines. The match is on the start of the line, and an empty prefix takes them all.
    std::vector<std::string> Hits(const std::string& prefix = "") {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const std::string& h : hits)
            if (h.rfind(prefix, 0) == 0) out.push_back(h);
        return out;
    }
    // Steps frames (and waits for the server) until `count` requests with the prefix have come.
    std::vector<std::string> WaitForHits(const std::string& prefix, size_t count) {
        // Gives up after 2000 rounds, at least 4 s of sleep, and returns what has come by then, so
        // the caller must still compare the result. Each round also steps a frame, which moves on
        // the clock of an ad that is still showing.
        for (int i = 0; i < 2000 && Hits(prefix).size() < count; ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Hits(prefix);
    }

    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<CurlHttpClient> client;
    std::mutex mutex;
    std::vector<std::string> hits;
    std::string video;
    // Set by the test and read by the media handler on a server thread, hence atomic; `slowDone`
    // goes the other way.
    std::atomic<bool> damagedMedia{false};
    std::atomic<bool> slowDone{false};
    httplib::Params requestParams;  // guarded by mutex
};

TEST_F(VastAdapter, InlineAdIsCachedShownAndTrackedInOrder) {
    StartVast("/vast/inline");
    std::string error;
    std::shared_ptr<RewardedAd> ad = LoadRewarded(&error);
    ASSERT_NE(ad, nullptr) << error;
    EXPECT_EQ(Hits("/vast"), (std::vector<std::string>{"/vast/inline unit=unit/r format=rewarded"}));
    EXPECT_EQ(ad->GetResponseInfo()->adapterName, "vast");

    Recorder r;
    Watch(*ad, r);
    ad->Show([&r](const Reward&) { r.Add("reward"); });
    ASSERT_TRUE(network->Screen().ShowingFullScreen());
    // Two seconds of six passes only the first quartile, at 1.5 s. The midpoint and third quartile
    // expected below must therefore come from Complete, which has to fire the events not yet
    // reached.
    StepSeconds(2);  // past the first quartile
    network->Screen().Complete();
    network->Screen().Click();
    network->Screen().Close();
    std::vector<std::string> tracking = WaitForHits("/t/", 9);
    // Fired in parallel: every one once, in no promised order.
    std::sort(tracking.begin(), tracking.end());
    EXPECT_EQ(tracking,
              (std::vector<std::string>{"/t/click", "/t/close", "/t/complete", "/t/creativeView", "/t/firstQuartile",
                                        "/t/impression", "/t/midpoint", "/t/start", "/t/thirdQuartile"}));
    // Pixels and notifications travel separately: all pixels having reached the server does not
    // mean that the ad's own events have been raised, so a few more frames run first.
    Step(2);
    EXPECT_EQ(r.Events(), (std::vector<std::string>{"opened", "impression", "reward", "clicked", "closed"}));

    // The creative is in the cache: a second load fetches the document only.
    ASSERT_NE(LoadRewarded(&error), nullptr) << error;
    EXPECT_EQ(Hits("/media").size(), 1u);
    EXPECT_EQ(Hits("/vast").size(), 2u);
}

// A creative the player cannot play must not stay in the cache for ever: the server may have
// mended it since, and every later show of it would fail the same way.
TEST_F(VastAdapter, ACachedCreativeThatCannotBePlayedIsFetchedAgain) {
    Backends::SetVideo(CreateFfmpegVideo());  // the file itself is at fault, not the build
    damagedMedia = true;
    StartVast("/vast/inline");
    std::string error;
    std::shared_ptr<RewardedAd> ad = LoadRewarded(&error);
    ASSERT_NE(ad, nullptr) << error;
    ad->Show([](const Reward&) {});
    ASSERT_TRUE(network->Screen().ShowingFullScreen());
    // Called directly, so the test does not depend on when the decoder would notice the damage.
    // Because this build can decode video, the failure is blamed on the file and its cache entry
    // is dropped.
    network->Screen().PlaybackFailed("Invalid data found when processing input");  // as the player reports it
    EXPECT_FALSE(network->Screen().ShowingFullScreen());
    EXPECT_EQ(WaitForHits("/t/error", 1), (std::vector<std::string>{"/t/error?code=405"}));

    damagedMedia = false;
    std::shared_ptr<RewardedAd> again = LoadRewarded(&error);
    ASSERT_NE(again, nullptr) << error;
    // The second media request shows that the damaged copy was not reused. The folder is then
    // expected to hold exactly one file, so the new copy has taken the old one's place.
    EXPECT_EQ(Hits("/media").size(), 2u);
    std::vector<std::string> cached;
    for (const auto& e : std::filesystem::directory_iterator(dataFolder / "ads-cache"))
        cached.push_back(ReadFile(e.path().string()));
    ASSERT_EQ(cached.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure prints the size of the cached file instead of
    // the bytes of two videos.
    EXPECT_TRUE(cached[0] == video) << "the cache still holds the " << cached[0].size() << "-byte damaged file";

    // A build without a video backend fails every video whatever its file: the cache stays.
    Backends::SetVideo(nullptr);
    // With no backend the same failure says nothing about the file. The load that follows must
    // find the creative still cached, which leaves the count of media requests at two.
    again->Show([](const Reward&) {});
    network->Screen().PlaybackFailed("no video backend in this build");
    ASSERT_NE(LoadRewarded(&error), nullptr) << error;
    EXPECT_EQ(Hits("/media").size(), 2u);
}

TEST_F(VastAdapter, WrappersEmptyBrokenAndMissingMedia) {
    struct Case {
        const char* path;
        // Compared as a part of the message, since some messages end in an address that changes
        // with the server.
        const char* error;  // empty: the load succeeds
        std::vector<std::string> errorHits;
    };
    std::vector<std::string> limitErrors;
    // Loading /vast/wrap/6 meets wrappers 6 down to 1, and the sixth is one too many. Every
    // wrapper met so far has to report it, so six Error hits are expected, wrap-6 to wrap-1.
    for (int n = 6; n >= 1; --n) limitErrors.push_back("/t/wrap-" + std::to_string(n) + "-error?code=302");
    const Case cases[] = {
        {"/vast/wrap/3", "", {}},
        {"/vast/wrap/5", "", {}},  // five wrappers is the most that is followed
        {"/vast/wrap/6", "Code: 0, Message: more than 5 wrappers", limitErrors},
        {"/vast/loop-a", "Message: wrapper loop: ", {"/t/loop-a-error?code=300", "/t/loop-b-error?code=300"}},
        {"/vast/empty", "Code: 3, Message: no fill: empty VAST", {}},
        {"/vast/broken", "Code: 0, Message: malformed VAST from ", {}},
        {"/vast/missing-media", "Code: 2, Message: cannot fetch the creative", {"/t/error?code=401"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The first pass discards the world that the test framework has just set up. Doing this
        // for every row keeps the cache, the log and the network of one case out of the next.
        TearDown();
        SetUp();
        StartVast(c.path);
        std::string error;
        std::shared_ptr<InterstitialAd> ad = LoadInterstitial(&error);
        if (!*c.error) {
            ASSERT_NE(ad, nullptr) << error;
            continue;
        }
        EXPECT_EQ(ad, nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (!c.errorHits.empty()) {
            // The wait takes every hit under /t/, not only errors, so the comparison also fails if
            // an impression or another event was fired for an ad that never loaded.
            std::vector<std::string> hit = WaitForHits("/t/", c.errorHits.size()), expected = c.errorHits;
            std::sort(hit.begin(), hit.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(hit, expected);
        }
    }
}

TEST_F(VastAdapter, WrapperImpressionsAreFiredWithTheInlineOnes) {
    StartVast("/vast/wrap/2");
    std::string error;
    std::shared_ptr<InterstitialAd> ad = LoadInterstitial(&error);
    ASSERT_NE(ad, nullptr) << error;
    ad->Show();
    Step();  // the first frame shown
    // Five pixels: creativeView, start and the impression of the inline ad, plus one impression
    // from each of the two wrappers.
    std::vector<std::string> tracking = WaitForHits("/t/", 5);
    std::sort(tracking.begin(), tracking.end());
    EXPECT_EQ(tracking, (std::vector<std::string>{"/t/creativeView", "/t/impression", "/t/start",
                                                  "/t/wrap-1-impression", "/t/wrap-2-impression"}));
}

// The child-directed switch and the macros of the request; a skippable video closed as soon as
// its offset allows, its progress, and pixels in parallel: a slow one holds up no other, and the
// one fired as the network stops still goes out.
TEST_F(VastAdapter, MacrosSkipOffsetProgressAndParallelPixels) {
    AdNetwork& n = StartVast("/vast/full",
                             "?unit={unit}&reg=[REGULATIONS]&lat=[LIMITADTRACKING]&cb=[CACHEBUSTING]"
                             "&ts=[TIMESTAMP]&x=[NOTAMACRO]");
    RequestConfiguration config;
    config.tagForChildDirectedTreatment = TagForChildDirectedTreatment::True;
    // Must come before the load, because the request's macros are filled in from this
    // configuration: child-directed treatment gives coppa:1 and also limits ad tracking.
    n.SetRequestConfiguration(config);
    std::string error;
    std::shared_ptr<RewardedAd> ad = LoadRewarded(&error);
    ASSERT_NE(ad, nullptr) << error;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A parameter that is absent gives "(none)", so a failure tells it apart from one that was
        // sent empty.
        auto param = [&](const char* name) {
            auto it = requestParams.find(name);
            return it == requestParams.end() ? std::string("(none)") : it->second;
        };
        EXPECT_EQ(param("reg"), "coppa:1");
        EXPECT_EQ(param("lat"), "1");
        EXPECT_EQ(param("cb").size(), 8u);
        EXPECT_EQ(param("cb").find_first_not_of("0123456789"), std::string::npos) << param("cb");
        // Ten characters of date, a T, twelve of time with milliseconds and six of offset make 29.
        // The T is at index 10 and the offset starts at 23. The plus sign must be percent-encoded
        // in the request, as a bare one in a query is read as a space.
        EXPECT_EQ(param("ts").size(), 29u) << param("ts");
        EXPECT_EQ(param("ts").substr(10, 1) + param("ts").substr(23), "T+00:00") << param("ts");
        EXPECT_EQ(param("x"), "[NOTAMACRO]");
    }
    // This pixel belongs to the load, not to the showing, so it must come before Show is called.
    // It is filtered out of the later comparison.
    EXPECT_EQ(WaitForHits("/t/loaded", 1).size(), 1u);

    ad->Show([](const Reward&) {});
    EXPECT_TRUE(Hits("/t/start").empty());  // nothing is on screen before the first frame
    n.Screen().Close();                     // no close before the skip offset: it waits for it
    // The early Close is remembered, not dropped: at 1.5 s the ad is still up, and by 2.5 s it has
    // closed without a second call. The closeLinear playhead of 00:00:02.000 confirms that it
    // closed at the skip offset.
    StepSeconds(1.5f);
    EXPECT_TRUE(n.Screen().ShowingFullScreen());
    StepSeconds(1);
    EXPECT_FALSE(n.Screen().ShowingFullScreen());
    std::string media = server->Url("/media/video.mp4");
    // Keep this list in sorted order: only `got` is sorted before the two are compared.
    std::vector<std::string> want = {"/t/closeLinear?ph=00:00:02.000",
                                     "/t/impression?ph=00:00:00.000&asset=" + media,
                                     "/t/progress-1s",
                                     "/t/skip",
                                     "/t/start",
                                     "/t/verification?reason=2"};
    std::vector<std::string> got;
    for (int i = 0; i < 2000 && got.size() < want.size(); ++i) {
        // Each round reads the whole log afresh, so the list is emptied first or earlier hits
        // would be counted twice.
        got.clear();
        for (const std::string& h : Hits("/t/"))
            if (h != "/t/loaded") got.push_back(h);
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);  // no progress-50 (3 s): skipped at 2 s
    EXPECT_EQ(Hits("/slow").size(), 1u);
    EXPECT_FALSE(slowDone.load());  // still answering while every other pixel went out

    std::shared_ptr<RewardedAd> again = LoadRewarded(&error);
    ASSERT_NE(again, nullptr) << error;
    again->Show([](const Reward&) {});
    Step();  // its first frame: the pixels are fired, and the network stops before they are sent
    // The installed pointer is cleared before the network it refers to is destroyed. The check
    // after the reset does not wait, so destroying the network has to send the pending pixels
    // before it returns; one start comes from each of the two showings.
    Ads::Install(nullptr);
    network.reset();
    EXPECT_EQ(Hits("/t/start").size(), 2u);
}

// Which ads of a document play, in which order, and which Error addresses report what.
TEST_F(VastAdapter, PodsFallbacksWrapperAttributesAndReportedErrors) {
    struct Case {
        const char* doc;
        std::vector<std::string> shown;   // titles in the order shown; empty: the load fails
        std::vector<std::string> errors;  // Error hits, in any order
    };
    // The same Error address of the `noad` document receives different codes: -2 when that
    // document is asked for directly, 303 when a wrapper led to it. In `single` the wrapper allows
    // no pod, so the ad without a sequence plays in its place.
    const Case cases[] = {
        {"pod", {"first", "second"}, {}},
        {"pod-broken", {"alone"}, {"/t/first-error?code=401"}},
        {"nofollow", {}, {"/t/nofollow-error?code=302", "/t/wrap-1-error?code=302"}},
        {"single", {"alone"}, {}},
        {"fallback", {"alone"}, {"/t/fb-error?code=303", "/t/noad?code=303"}},
        {"nofallback", {}, {"/t/nofb-error?code=303", "/t/noad?code=303"}},
        {"noad", {}, {"/t/noad?code=-2"}},
        {"v5", {}, {"/t/future-error?code=102"}},
        {"interactive", {"vpaid"}, {"/t/vpaid-error?code=409"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        TearDown();
        SetUp();
        StartVast(std::string("/vast/doc/") + c.doc);
        std::string error;
        std::shared_ptr<InterstitialAd> ad = LoadInterstitial(&error);
        std::vector<std::string> shown;
        if (ad) {
            ad->Show();
            // Each round ends the ad on screen, and the next one of a pod then takes its place, so
            // the loop runs until nothing is left. The limit of 1200 frames keeps an ad that never
            // closes from hanging the test.
            for (int i = 0; i < 60 * 20 && network->Screen().ShowingFullScreen(); ++i) {
                const AdCreative* creative = network->Screen().FullScreen().creative;
                // One ad can be seen in several rounds, so a title is added only when it differs
                // from the last. Ads that follow each other in a document need different names to
                // be counted separately.
                if (creative && (shown.empty() || shown.back() != creative->title)) shown.push_back(creative->title);
                network->Screen().Complete();
                network->Screen().Close();
                Step();
            }
        }
        EXPECT_EQ(shown, c.shown) << error;
        std::vector<std::string> errors;
        for (int i = 0; i < 200 && errors.size() < c.errors.size(); ++i) {
            // Impressions and completions share the /t/ prefix, so the error hits are picked out
            // anew each round until the expected number is there.
            errors.clear();
            for (const std::string& h : Hits("/t/"))
                if (h.find("error") != std::string::npos || h.rfind("/t/noad", 0) == 0) errors.push_back(h);
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::sort(errors.begin(), errors.end());
        std::vector<std::string> expected = c.errors;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(errors, expected);
    }
}

TEST_F(VastAdapter, TheCreativeCacheIsPrunedOldestFirst) {
    namespace fs = std::filesystem;
    fs::path cache = dataFolder / "prune";
    fs::create_directories(cache);
    auto now = fs::file_time_type::clock::now();
    const char* names[] = {"a.mp4", "b.png", "c.mp4"};  // oldest first
    for (int i = 0; i < 3; ++i) {
        WriteFile(cache / names[i], std::string(10, 'x'));
        // The times are set explicitly, 3, 2 and 1 hours ago, because files written one after
        // another could carry the same time and leave the order of removal open.
        fs::last_write_time(cache / names[i], now - std::chrono::hours(3 - i));
    }
    WriteFile(cache / ".d.mp4.part-AB12CD", "cut off");  // an interrupted download
    // Three files of 10 bytes exceed the limit of 25. Removing a.mp4 leaves 20, which fits, so
    // b.png and c.mp4 stay. The second removal counted is the interrupted download, which goes
    // although it is the newest file.
    EXPECT_EQ(VastTransport::PruneCache(cache.string(), 25), 2);
    EXPECT_FALSE(fs::exists(cache / "a.mp4"));
    EXPECT_TRUE(fs::exists(cache / "b.png"));
    EXPECT_TRUE(fs::exists(cache / "c.mp4"));
    // A limit of zero empties the folder: the two files that were kept are removed and counted.
    EXPECT_EQ(VastTransport::PruneCache(cache.string(), 0), 2);
    EXPECT_EQ(VastTransport::PruneCache((cache / "none").string(), 0), 0);  // no folder yet
}

}  // namespace
}  // namespace kovra::test
