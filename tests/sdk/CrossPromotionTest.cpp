// The cross-promotion panel end to end, headless: the weighted choice, the address rules, the
// cache in the data folder, downloads from a real loopback server, the real video player with
// its single retry, and the tap.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "KovraSDK/KovraCrossPromotion/KovraCrossPromotion.h"
#include "KovraSDK/StatManager/JsonHelper.h"
#include "SdkWorld.h"
#include "backends/ffmpeg/FfmpegVideo.h"
#include "platform/http.h"
#include "support/LoopbackServer.h"
#include "support/TestClip.h"

namespace kovra::test {
namespace {

using Item = KovraCrossPromotion::KovraCrossPromotionItem;

std::string ItemJson(const std::string& name, const std::string& weight,
                     const std::string& identifier = "org.example.other",
                     const std::string& videoUrl = "https://cdn.example.com/a.mp4") {
    return R"({"gameName": ")" + name + R"(", "videoName": "x.mp4", "videoUrl": ")" + videoUrl +
           R"(", "clickUrl": "https://store.example.com/)" + name + R"(", "identifier": ")" + identifier +
           R"(", "weight": ")" + weight + R"("})";
}
std::string List(const std::vector<std::string>& items) {
    std::string s = R"({"Items": [)";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
    return s + "]}";
}

// Which item each draw r = 0 .. total-1 picks ("" for none), by name.
std::vector<std::string> Draws(const std::string& list, int total, const std::string& own = "org.example.kovra") {
    std::vector<std::string> picked;
    for (int r = 0; r < total; ++r) {
        // The random source is replaced by a function that returns r whatever total it is given.
        // For full coverage `total` must therefore equal the sum of the eligible weights.
        auto item = Item::CreateFromJSON(list, own, [r](int) { return r; });
        // A missing item gives "" and an item without a name gives "?", so the two cannot be
        // confused.
        picked.push_back(item ? item->gameName.value_or("?") : "");
    }
    return picked;
}

// The pick is the first item whose running sum is at least r. The sums are 10 for A and 20 for B,
// so draws 0 to 10 (eleven) give A and draws 11 to 19 (nine) give B.
TEST(CrossPromotionChoice, TwoItemsOfWeightTenSplitTwentyDrawsElevenToNine) {
    int totalSeen = 0;
    const std::string list = List({ItemJson("A", "10"), ItemJson("B", "10")});
    // Keeps the total handed to the draw function, to prove that it is the sum of both weights.
    auto a = Item::CreateFromJSON(list, "own", [&](int total) {
        totalSeen = total;
        return 0;
    });
    EXPECT_EQ(totalSeen, 20);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a->clickUrl, "https://store.example.com/A");
    const auto picked = Draws(list, 20);
    EXPECT_EQ(std::count(picked.begin(), picked.end(), "A"), 11);
    EXPECT_EQ(std::count(picked.begin(), picked.end(), "B"), 9);
    EXPECT_EQ(picked[10], "A") << "a running sum equal to r takes the draw";
    EXPECT_EQ(picked[11], "B");
}

TEST(CrossPromotionChoice, IneligibleItemsAndUnusableListsGiveTheRightChoice) {
    // Each expected list is as long as the sum of the eligible weights. " +2 " and 1 make 3, and
    // draws 0, 1 and 2 are all within A's sum of 2, so A takes all three. With weights 0 and 3,
    // A's sum of 0 still meets draw 0, and B takes 1 and 2. 4294967296 is 2 to the power 32, one
    // more than 32 bits can hold.
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::string> expected;  // the pick for each draw 0 .. size-1
    } cases[] = {
        {"weight abc is left out", List({ItemJson("A", "abc"), ItemJson("B", "3")}), {"B", "B", "B"}},
        {"empty weight is left out", List({ItemJson("A", ""), ItemJson("B", "2")}), {"B", "B"}},
        {"own identifier is left out", List({ItemJson("A", "5", "org.example.kovra"), ItemJson("B", "2")}), {"B", "B"}},
        {"weight over 32 bits is left out", List({ItemJson("A", "4294967296"), ItemJson("B", "1")}), {"B"}},
        {"signs and spaces parse", List({ItemJson("A", " +2 "), ItemJson("B", "1")}), {"A", "A", "A"}},
        {"weight 0 in first place takes draw 0", List({ItemJson("A", "0"), ItemJson("B", "3")}), {"A", "B", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draws(c.list, static_cast<int>(c.expected.size())), c.expected);
    }
    const std::string none[] = {
        "{}",
        "not json",
        R"({"Items": []})",
        R"({"Items": "no"})",
        List({ItemJson("A", "10", "org.example.kovra")}),
        List({ItemJson("A", "x"), ItemJson("B", "")}),
        List({ItemJson("A", "-5"), ItemJson("B", "2")}),  // total below 1: no draw exists
    };
    // With nothing to choose from, the draw function must not even be called, as there is no valid
    // range to give it.
    for (const std::string& list : none) {
        SCOPED_TRACE(list);
        bool drew = false;
        EXPECT_FALSE(Item::CreateFromJSON(list, "org.example.kovra", [&](int) {
            drew = true;
            return 0;
        }));
        EXPECT_FALSE(drew);
    }
}

// Reading is lenient: an unknown member is ignored, and an element that is not an object becomes
// an item with no fields, so positions in the list are kept.
TEST(CrossPromotionChoice, JsonHelperReadsTextMembersAndWritesTheListForm) {
    auto items = JsonHelper::FromJson<Item>(R"({"Items": [{"gameName": "A", "weight": 10, "extra": "x"}, 7]})");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].gameName, "A");
    EXPECT_FALSE(items[0].weight) << "a number is not a text: the field stays absent";
    EXPECT_FALSE(items[1].gameName);
    // Absent fields are left out when writing, so the weight that was a number is gone and the
    // bare 7 has become {}.
    EXPECT_EQ(JsonHelper::ToJson(items), R"({"Items":[{"gameName":"A"},{}]})");
    EXPECT_NE(JsonHelper::ToJson(items, true).find("\n    \"Items\""), std::string::npos);
}

// Takes what follows the last "/" and does not strip a query. "a.mp4?x=1" therefore does not end
// in ".mp4", and the panel refuses such an address.
TEST(CrossPromotionChoice, FileNameIsTheLastPathPart) {
    EXPECT_EQ(KovraCrossPromotion::GetFilename("https://cdn.example.com/promo/a.mp4"), "a.mp4");
    EXPECT_EQ(KovraCrossPromotion::GetFilename("a.mp4"), "a.mp4");
    EXPECT_EQ(KovraCrossPromotion::GetFilename("https://cdn.example.com/promo/"), "");
    EXPECT_EQ(KovraCrossPromotion::GetFilename("https://cdn.example.com/a.mp4?x=1"), "a.mp4?x=1");
}

// Runs the panel against a loopback server that offers one generated clip in several ways: whole,
// missing, cut off and resumable. The request count tells a download from a play out of the cache.
class CrossPromotion : public SdkWorld {
protected:
    // gtest constructs the fixture before it calls SetUp, so these files are in place when the
    // world starts. The identifier is the one that marks a promoted item as the application
    // itself.
    CrossPromotion() {
        WriteFile(root / "config" / "app.json", R"({"version": "1.0.0", "identifier": "org.example.kovra"})");
        WriteFile(root / "pictures" / "promo-preview.png", "headless runs never decode it");
    }
    // The registered names must match the "type" texts in the scene JSON of StartPanel.
    void BeforeStart() override {
        SdkWorld::BeforeStart();
        RegisterComponent<KovraCrossPromotion>("KovraCrossPromotion");
        RegisterComponent<KovraVideoPlayer>("KovraVideoPlayer");
        Backends::SetVideo(CreateFfmpegVideo());
    }
    void SetUp() override {
        SdkWorld::SetUp();
        std::string error;
        // A real clip, so that the FFmpeg backend has something to decode. Its bytes stay in
        // memory, both to be served and to be compared with what was downloaded.
        ASSERT_TRUE(MakeClip((root / "promo.mp4").string(), {.frames = 8}, &error)) << error;
        std::ifstream in(root / "promo.mp4", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        clip = s.str();
        server.server.Get("/promo/kovra-rally.mp4", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(clip, "video/mp4");
        });
        server.server.Get("/promo/missing.mp4", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.status = 404;
        });
        server.server.Get("/promo/cut.mp4", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            // Half of the announced body, then the connection closes.
            res.set_content_provider(clip.size(), "video/mp4", [this](size_t offset, size_t, httplib::DataSink& sink) {
                // httplib asks again with the offset reached so far. The first call sends half,
                // and the second, at an offset above 0, returns false, which ends the transfer
                // before the announced length.
                if (offset > 0) return false;
                sink.write(clip.data(), clip.size() / 2);
                return true;
            });
        });
        // Half of the file the first time, cut off; the rest when asked for the range.
        server.server.Get("/promo/resumable.mp4", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            {
                // The handlers run on the server's threads while the test reads these lists on its
                // own.
                std::lock_guard<std::mutex> lock(rangeMutex);
                // A header that was not sent reads as "", which is how a plain first request
                // appears in the lists.
                ranges.push_back(req.get_header_value("Range"));
                ifRanges.push_back(req.get_header_value("If-Range"));
            }
            // The client sends this tag back as If-Range, so the rest is fetched only if the file
            // is still the same one.
            res.set_header("ETag", "\"v1\"");
            size_t half = clip.size() / 2;
            if (req.has_header("Range")) {
                res.set_content(clip, "video/mp4");  // the server answers the range itself: 206
                return;
            }
            res.set_content_provider(clip.size(), "video/mp4",
                                     [this, half](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         sink.write(clip.data(), half);
                                         return true;
                                     });
        });
        server.Start();
    }
    void TearDown() override {
        engine.reset();    // the panel's requests go before the client,
        Http::Shutdown();  // whose idle connections would hold the server's stop for a second
        server.Stop();     // before `clip`, which its handlers read
        SdkWorld::TearDown();
    }

    // The panel as the start menu authors it, reading `list` as its promoted list.
    void StartPanel(const std::string& list) {
        // The list has to be in place before the scene loads, as the panel makes its choice when
        // it starts.
        cloud->SetRemote("ns_game_cross_promotion_json_multi", list);
        // The panel to show is a child of the object with the script. The script can thus hide the
        // panel while a download runs and stay active itself, and switching off the outer object
        // takes away both. References such as "ui" and "onClick" use ids, while the lookups below
        // use names.
        Scene("Promo", R"({"objects": [
          {"id": "canvas", "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
            {"id": "promo", "name": "CrossPromotion", "components": [{"type": "RectTransform"},
              {"type": "KovraCrossPromotion", "preview_image": "pictures/promo-preview.png", "kovraVideoPlayer": "video", "ui": "panel"}],
             "children": [
              {"id": "panel", "name": "PromoPanel", "components": [{"type": "RectTransform"}, {"type": "Image"},
                {"type": "Button", "onClick": [{"target": "promo", "handler": "OnClicked"}]}],
               "children": [
                {"id": "video", "name": "PromoVideo", "components": [{"type": "RectTransform"}, {"type": "RawImage"},
                  {"type": "VideoPlayer", "isLooping": true, "muted": true},
                  {"type": "KovraVideoPlayer", "rawImage": "video", "vp": "video"}]}]}]}]}]})");
        ASSERT_TRUE(engine->LoadSceneNow("Promo"));
        Step();
        // Looked up again at each load, because the pointers kept from an earlier scene belong to
        // that scene's objects.
        promo = FindObject("CrossPromotion");
        panel = FindObject("PromoPanel");
        ASSERT_TRUE(promo && panel);
        vp = FindObject("PromoVideo")->GetComponent<VideoPlayer>();
        raw = FindObject("PromoVideo")->GetComponent<RawImage>();
        player = FindObject("PromoVideo")->GetComponent<KovraVideoPlayer>();
    }
    // The address includes the server's own, so this can be called only once the server has
    // started.
    std::string RallyList(const std::string& path = "/promo/kovra-rally.mp4") {
        return List({ItemJson("Rally", "10", "org.example.rally", server.Url(path))});
    }
    // Steps frames until the condition holds or the frames run out. The short sleep gives the
    // download, server and decoder threads real time: 3000 frames allow at least 1.5 s. The
    // condition is evaluated once more for the result, so it must stay true once reached.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    // Tells giving up from waiting: a running download hides just the panel, while a failure or an
    // unusable list switches off the whole object.
    bool Off() const { return !promo->ActiveSelf(); }
    std::filesystem::path Cached(const std::string& name) const { return dataFolder / name; }

    // Members are destroyed in reverse order, so `clip` would go before the server whose handlers
    // read it. TearDown therefore stops the server itself.
    LoopbackServer server;
    std::string clip;
    // Counted on the server's threads and read by the test, hence atomic.
    std::atomic<int> requests{0};
    std::mutex rangeMutex;
    std::vector<std::string> ranges, ifRanges;  // guarded by rangeMutex
    Object* promo = nullptr;
    Object* panel = nullptr;
    VideoPlayer* vp = nullptr;
    RawImage* raw = nullptr;
    KovraVideoPlayer* player = nullptr;
};

TEST_F(CrossPromotion, DownloadsOnceThenPlaysFromTheCacheWithoutARequest) {
    StartPanel(RallyList());
    EXPECT_FALSE(panel->ActiveSelf()) << "hidden while the video downloads";
    // Either outcome ends the wait, so a failed download is reported by the next line and does not
    // run through all the frames.
    ASSERT_TRUE(StepUntil([&] { return Off() || panel->ActiveSelf(); }));
    ASSERT_FALSE(Off());
    EXPECT_EQ(requests.load(), 1);
    EXPECT_TRUE(std::filesystem::exists(Cached("kovra-rally.mp4")));
    EXPECT_EQ(vp->url, "file://" + Cached("kovra-rally.mp4").string());
    EXPECT_EQ(raw->picture.path, "pictures/promo-preview.png");
    ASSERT_TRUE(StepUntil([&] { return vp->FramesShown() > 3; }));
    // Once frames arrive, the image shows the player's texture in place of the preview; id 0 would
    // mean that there is none.
    EXPECT_EQ(raw->texture, vp->Texture());
    EXPECT_NE(raw->texture.id, 0u);
    EXPECT_TRUE(vp->prepareCompleted.Empty() && vp->errorReceived.Empty()) << "handlers go once prepared";

    Restart();  // a second start of the program, same data folder
    // Set back so that the check at the end counts the second start alone.
    requests = 0;
    StartPanel(RallyList());
    EXPECT_TRUE(panel->ActiveSelf()) << "a cached video shows the panel at once";
    // Waits for a real frame first, so that a request made on the way to playing would be counted
    // too.
    ASSERT_TRUE(StepUntil([&] { return vp->FramesShown() > 0; }));
    EXPECT_EQ(requests.load(), 0);
}

// Both failures must look the same to the player, the panel gone without having appeared, yet they
// differ in what stays on disk for a later try.
TEST_F(CrossPromotion, FailedDownloadsSwitchThePanelOffAndLeaveNoFileUnderTheName) {
    for (const char* path : {"/promo/missing.mp4", "/promo/cut.mp4"}) {
        SCOPED_TRACE(path);
        StartPanel(RallyList(path));
        ASSERT_TRUE(StepUntil([&] { return Off(); }));
        EXPECT_FALSE(panel->ActiveSelf()) << "never shown";
        EXPECT_FALSE(std::filesystem::exists(Cached(KovraCrossPromotion::GetFilename(path))));
    }
    // The error page of the 404 is not kept as part of the video; the cut half is, to resume.
    EXPECT_EQ(std::filesystem::file_size(Cached(".missing.mp4.partial")), 0u);
    // The unfinished part has a name of its own, a leading dot and ".partial", so it cannot be
    // taken for a finished video.
    EXPECT_EQ(std::filesystem::file_size(Cached(".cut.mp4.partial")), clip.size() / 2);
}

// A download cut off part-way (a slow link, the menu left) goes on at the next scene load with a
// range request for the rest, and the video is whole.
TEST_F(CrossPromotion, ACutDownloadResumesWithARangeRequestAtTheNextSceneLoad) {
    StartPanel(RallyList("/promo/resumable.mp4"));
    // The first load gets half of the clip and gives up; the partial file is what the second load
    // builds on.
    ASSERT_TRUE(StepUntil([&] { return Off(); }));
    StartPanel(RallyList("/promo/resumable.mp4"));
    ASSERT_TRUE(StepUntil([&] { return Off() || panel->ActiveSelf(); }));
    ASSERT_FALSE(Off());
    std::lock_guard<std::mutex> lock(rangeMutex);
    // The first request has no Range header. The second asks from the first byte that is lacking:
    // with a clip of 1000 bytes, 500 would be on disk and the header would be "bytes=500-".
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=" + std::to_string(clip.size() / 2) + "-"}));
    EXPECT_EQ(ifRanges, (std::vector<std::string>{"", "\"v1\""}));
    std::ifstream in(Cached("resumable.mp4"), std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    // Compared as one truth value, so that a failure prints the two sizes and not the binary
    // content.
    EXPECT_TRUE(got.str() == clip) << got.str().size() << " bytes, not " << clip.size();
    EXPECT_FALSE(std::filesystem::exists(Cached(".resumable.mp4.partial")));
}

TEST_F(CrossPromotion, AddressesAndListsThatCannotBeUsedSwitchThePanelOffWithoutARequest) {
    const std::string bad[] = {
        RallyList("/promo/"),                 // ends in "/": no file name
        RallyList("/promo/kovra-rally.MP4"),  // the extension is checked case by case
        RallyList("/promo/kovra-rally.mp4?x=1"),
        RallyList("/promo/settings.db\\u0000.mp4"),  // a NUL would cut the saved name short of ".mp4"
        List({ItemJson("Rally", "10", "org.example.rally", "ftp://cdn.example.com/a.mp4")}),
        List({ItemJson("Rally", "10", "org.example.rally", "a.mp4")}),
        List({R"({"gameName": "NoVideo", "weight": "10"})"}),
        List({ItemJson("Self", "10", "org.example.kovra")}),  // the running application's own identifier
        "{}",
        "[broken",
    };
    for (const std::string& list : bad) {
        SCOPED_TRACE(list);
        StartPanel(list);
        // Checked without waiting: such a list is refused within the single frame that StartPanel
        // steps, before the panel could be seen.
        EXPECT_TRUE(Off());
        EXPECT_FALSE(panel->ActiveSelf());
    }
    // Some more frames, so that a request begun late by one of the lists would still be counted.
    Step(10);
    EXPECT_EQ(requests.load(), 0);
}

TEST_F(CrossPromotion, ADamagedCachedVideoIsTriedOnceWithoutTheFilePrefixThenKeepsThePreview) {
    WriteFile(Cached("kovra-rally.mp4"), "not a video");
    StartPanel(RallyList());
    EXPECT_TRUE(panel->ActiveSelf());
    ASSERT_TRUE(StepUntil([&] { return player->TriedWithoutHead() && vp->url == Cached("kovra-rally.mp4").string(); }));
    ASSERT_TRUE(StepUntil([&] { return vp->errorReceived.Empty(); })) << "the second error removes the handlers";
    // Thirty frames in which a third try would change the address or add another line to the log.
    Step(30);
    EXPECT_EQ(vp->url, Cached("kovra-rally.mp4").string()) << "no third try";
    EXPECT_FALSE(Off());
    EXPECT_TRUE(panel->ActiveSelf()) << "the panel stays with its preview image";
    EXPECT_EQ(raw->picture.path, "pictures/promo-preview.png");
    EXPECT_EQ(raw->texture.id, 0u);
    // One line for each of the two tries.
    EXPECT_EQ(LogCount("Video: cannot play"), 2u);
    EXPECT_EQ(requests.load(), 0);

    // The file that cannot be played (a portal's page saved under the name, a damaged disk) is
    // not trusted again: the next start downloads the video afresh and plays it.
    EXPECT_FALSE(std::filesystem::exists(Cached("kovra-rally.mp4")));
    // Not in this process, though: the next scene load does not fetch it.
    StartPanel(RallyList());
    // The server would deliver the video, so it is the memory of the failed file that keeps the
    // panel off, not a failed download.
    Step(5);
    EXPECT_TRUE(Off());
    EXPECT_EQ(requests.load(), 0);
    // Restart builds a new world inside the same process, so the list of given-up videos would
    // outlive it. The next call clears that list, as a real new process would begin without one.
    Restart();
    KovraCrossPromotion::ForgetGivenUpVideos();  // as a new process starts
    StartPanel(RallyList());
    ASSERT_TRUE(StepUntil([&] { return vp->FramesShown() > 0; }));
    // Exactly one request: the damaged file was gone, so the video had to be fetched again.
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(CrossPromotion, WithoutAVideoBackendTheCachedVideoIsKept) {
    Backends::SetVideo(nullptr);  // a build without FFmpeg: every source fails, whatever its file holds
    // The file holds the good clip, so the failure says nothing about its content and must not
    // cost the user a new download.
    WriteFile(Cached("kovra-rally.mp4"), clip);
    StartPanel(RallyList());
    // Waits for both tries to fail, since the decision to delete or keep the file has been made by
    // then.
    ASSERT_TRUE(StepUntil([&] { return player->TriedWithoutHead() && vp->errorReceived.Empty(); }));
    EXPECT_TRUE(std::filesystem::exists(Cached("kovra-rally.mp4")));
    EXPECT_EQ(requests.load(), 0);
}

TEST_F(CrossPromotion, ATapOpensTheChosenClickAddress) {
    StartPanel(RallyList());
    ASSERT_TRUE(StepUntil([&] { return panel->ActiveSelf(); }));
    // Goes through the button, so the onClick link in the scene is tested along with the handler.
    panel->GetComponent<Button>()->Click();
    EXPECT_TRUE(LogContains("App.OpenUrl (headless, not opened): https://store.example.com/Rally"));

    Restart();
    // This item has neither a click address nor an identifier. It is still chosen, so a missing
    // identifier does not count as the application's own.
    StartPanel(List(
        {R"({"gameName": "NoClick", "weight": "1", "videoUrl": ")" + server.Url("/promo/kovra-rally.mp4") + R"("})"}));
    KovraCrossPromotion* cp = promo->GetComponent<KovraCrossPromotion>();
    ASSERT_TRUE(cp->Chosen());
    const size_t opened = LogCount("App.OpenUrl");
    // Called directly, so the result does not depend on whether the panel is on screen yet. The
    // count taken before it leaves out addresses opened earlier.
    cp->OnClicked();
    EXPECT_EQ(LogCount("App.OpenUrl"), opened) << "no clickUrl: taps do nothing";
}

}  // namespace
}  // namespace kovra::test
