// The adverts drawn with the engine's widgets (the UI model exists headless too): banner sizes
// and places on screens of several densities, the full-screen advert with its close button and
// countdown, taps reaching the network, and the game's clock and sound held meanwhile.
#include "AdNetworkWorld.h"
#include "backends/ads/AdWidgetOverlay.h"
#include "backends/ffmpeg/FfmpegVideo.h"
#include "platform/ui.h"

namespace kovra::test {
namespace {

class AdWidgets : public AdNetworkWorld {
protected:
    void BeforeStart() override { Backends::SetVideo(CreateFfmpegVideo()); }  // the video advert really plays
    AdNetwork& StartDrawn(const std::string& settings = R"({"headlessOutcome": "wait"})") {
        AdNetwork& n = Start(settings);
        n.Screen().SetOverlay(std::make_unique<AdWidgetOverlay>(n.Screen()));
        return n;
    }
    Rect RectOf(const std::string& name) {
        Object* o = FindObject(name);
        return o ? o->GetComponent<RectTransform>()->ScreenRect() : Rect{};
    }
    bool Shown(const std::string& name) {
        Object* o = FindObject(name);
        return o && o->ActiveInHierarchy();
    }
    void Tap(const std::string& name) {
        Rect r = RectOf(name);
        Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        engine->SetPointer({centre, true});
        Step();
        engine->SetPointer({centre, false});
        Step();
    }
};

TEST(AdWidgetOverlaySizes, BannerPixelsByDensity) {
    struct Case {
        AdSize size;
        int width, height;
        Vec2 pixels;
    };
    const Case cases[] = {
        {AdSize::Banner(), 1280, 720, {640, 100}},       // density 2: the short side is 360 dp
        {AdSize::Banner(), 360, 640, {320, 50}},         // density 1, upright
        {AdSize::Banner(), 2560, 1440, {1280, 200}},     // density 4
        {AdSize::Banner(), 200, 100, {320, 50}},         // never below density 1
        {AdSize::SmartBanner(), 1280, 720, {1280, 64}},  // 360 dp high: 32 dp
        {AdSize::SmartBanner(), 360, 640, {360, 50}},    // 640 dp high: 50 dp
        {AdSize::SmartBanner(), 400, 1000, {400, 100}},  // 900 dp high (density 1.11): 90 dp
        {AdSize::AnchoredAdaptiveCurrentOrientation(AdSize::FULL_WIDTH), 1280, 720, {1280, 180}},  // capped at 90 dp
        {AdSize::AnchoredAdaptiveCurrentOrientation(AdSize::FULL_WIDTH), 360, 640, {360, 56}},
    };
    for (const Case& c : cases) {
        Vec2 px = AdWidgetOverlay::BannerPixels(c.size, c.width, c.height);
        EXPECT_NEAR(px.x, c.pixels.x, 0.01f) << static_cast<int>(c.size.type) << " on " << c.width << "x" << c.height;
        EXPECT_NEAR(px.y, c.pixels.y, 0.01f) << static_cast<int>(c.size.type) << " on " << c.width << "x" << c.height;
    }
}

// The banner sits at its edge and holds that strip of the screen: the game's safe area (what its
// menus are laid out in) leaves it out while the banner shows, under a full-screen advert too.
TEST_F(AdWidgets, BannerSitsAtItsEdgeInItsSizeAndATapReachesTheNetwork) {
    struct Case {
        AdPosition position;
        float y;  // bottom edge of the bar on the 1280x720 test screen
    };
    for (const Case& c : {Case{AdPosition::Bottom, 0}, Case{AdPosition::Top, 620}}) {
        TearDown();
        SetUp();
        AdNetwork& n = StartDrawn();
        std::shared_ptr<BannerView> banner = n.CreateBannerView("unit/b", AdSize::Banner(), c.position);
        std::atomic<int> clicks{0};
        banner->OnAdClicked.Add([&clicks] { ++clicks; });
        banner->LoadAd({});
        const Rect whole{0, 0, 1280, 720};
        const Rect held = c.position == AdPosition::Top ? Rect{0, 0, 1280, 620} : Rect{0, 100, 1280, 620};
        auto expectSafe = [](const Rect& want, const char* when) {
            Rect safe = Screen::SafeArea();
            EXPECT_EQ(safe.y, want.y) << when;
            EXPECT_EQ(safe.height, want.height) << when;
        };
        Step(3);
        EXPECT_FALSE(Shown("BannerAd"));  // loaded, not asked for
        expectSafe(whole, "loaded");
        banner->Show();
        Step();
        ASSERT_TRUE(Shown("BannerAd"));
        expectSafe(held, "shown");
        Rect r = RectOf("BannerAd");
        EXPECT_EQ(r.width, 640);
        EXPECT_EQ(r.height, 100);
        EXPECT_EQ(r.x, 320);
        EXPECT_EQ(r.y, c.y);
        Tap("BannerAd");
        Step(2);
        EXPECT_EQ(clicks.load(), 1);
        // A full-screen advert covers it.
        std::shared_ptr<InterstitialAd> ad = LoadInterstitial();
        ASSERT_NE(ad, nullptr);
        ad->Show();
        Step();
        EXPECT_FALSE(Shown("BannerAd"));
        expectSafe(held, "under a full-screen advert");
        n.Screen().Close();
        Step();
        EXPECT_TRUE(Shown("BannerAd"));
        banner->Hide();
        Step();
        EXPECT_FALSE(Shown("BannerAd"));
        expectSafe(whole, "hidden");
    }
}

// A banner the game asks for holds its strip before its advert arrives, so the menus are laid out
// once and do not move under a finger when the advert comes; hiding it gives the strip back.
TEST_F(AdWidgets, AskedForBannerHoldsItsStripBeforeItsAdvertArrives) {
    AdNetwork& n = StartDrawn(R"({"headlessOutcome": "wait", "latencySeconds": 2})");
    std::shared_ptr<BannerView> banner = n.CreateBannerView("unit/b", AdSize::Banner(), AdPosition::Bottom);
    banner->LoadAd({});
    banner->Show();
    Step();
    EXPECT_FALSE(Shown("BannerAd"));
    EXPECT_EQ(Screen::SafeArea().y, 100) << "asked for, not yet arrived";
    for (int frame = 0; frame < 60 * 10 && !Shown("BannerAd"); ++frame) {
        Step();
        ASSERT_EQ(Screen::SafeArea().y, 100) << "frame " << frame;
    }
    EXPECT_TRUE(Shown("BannerAd"));
    banner->Hide();
    Step();
    EXPECT_EQ(Screen::SafeArea().y, 0);
    banner->Show();
    banner->Destroy();
    Step();
    EXPECT_EQ(Screen::SafeArea().y, 0) << "destroyed";
}

TEST_F(AdWidgets, FullScreenVideoShowsItsCountdownThenItsCloseButtonAndHoldsTheGame) {
    AdNetwork& n = StartDrawn();
    std::shared_ptr<RewardedAd> ad = LoadRewarded();
    ASSERT_NE(ad, nullptr);
    std::atomic<int> rewards{0};
    ad->Show([&rewards](const Reward&) { ++rewards; });
    Step();
    ASSERT_TRUE(Shown("FullScreenAd"));
    EXPECT_TRUE(Shown("CreativeVideo"));
    EXPECT_FALSE(Shown("CloseAd"));
    EXPECT_EQ(FindObject("AdCountdown")->GetComponent<Text>()->text, "Ad - reward in 6 s");
    EXPECT_TRUE(audio->oneShotsPaused);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    // The shade takes taps meant for the game below it.
    EXPECT_EQ(Ui::HitTest({20, 360}), FindObject("FullScreenAd"));
    // The advert's time starts with its first decoded frame on screen.
    for (int i = 0; i < 2000 && n.Screen().FullScreen().elapsed == 0; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(n.Screen().FullScreen().elapsed, 0);

    StepSeconds(5);
    EXPECT_TRUE(Shown("CloseAd"));
    Tap("CloseAd");  // before the end: no reward
    Step(2);
    EXPECT_FALSE(Shown("FullScreenAd"));
    EXPECT_FALSE(n.Screen().ShowingFullScreen());
    EXPECT_EQ(rewards.load(), 0);
    EXPECT_FALSE(audio->oneShotsPaused);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(AdWidgets, AVideoThatCannotBePlayedClosesWithoutAReward) {
    Backends::SetVideo(nullptr);  // no decoder: the player reports an error
    AdNetwork& n = StartDrawn();
    std::shared_ptr<RewardedAd> ad = LoadRewarded();
    ASSERT_NE(ad, nullptr);
    std::atomic<int> rewards{0};
    ad->Show([&rewards](const Reward&) { ++rewards; });
    Step(5);
    EXPECT_FALSE(n.Screen().ShowingFullScreen());
    EXPECT_EQ(rewards.load(), 0);
    std::vector<std::string> tracking = TrackingLines();
    EXPECT_NE(std::find(tracking.begin(), tracking.end(), "sandbox://rewarded/error?code=405"), tracking.end());
    EXPECT_TRUE(LogContains("the advert's video cannot be played"));
}

TEST_F(AdWidgets, PictureAdvertCanBeClosedAtOnce) {
    StartDrawn();
    std::shared_ptr<InterstitialAd> ad = LoadInterstitial();
    ASSERT_NE(ad, nullptr);
    ad->Show();
    Step();
    EXPECT_TRUE(Shown("Creative"));
    EXPECT_TRUE(Shown("CloseAd"));
    EXPECT_EQ(FindObject("AdCountdown")->GetComponent<Text>()->text, "Ad");
    Rect close = RectOf("CloseAd");
    EXPECT_EQ(close.width, 80);  // 40 dp at density 2, in the top right corner
    EXPECT_EQ(close.x + close.width, 1280 - 16);
    Tap("CloseAd");
    EXPECT_FALSE(Shown("FullScreenAd"));
}

}  // namespace
}  // namespace kovra::test
