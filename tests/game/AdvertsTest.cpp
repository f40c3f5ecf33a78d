// The game with the sandbox ad network, as a headless run sees it: the splash's waits, the
// app-open advert, the banner, the x3 coins video and the interstitial of a retry.
#include "GameWorld.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraSDK/AdsManager/AdsEnvironment.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/AdsManager/AdsManagerImpl_GoogleAds_Basic.h"
#include "backends/ads/AdNetworkSetup.h"
#include "backends/ads/AdScreen.h"
#include "platform/input.h"

namespace kovra::test {
namespace {

class Adverts : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        AdsManagerImpl_GoogleAds_Basic::session_start_time = 0;
        AdsManagerImpl_GoogleAds_Basic::last_inter_show_time = 0;
        AdsEnvironment::Current().UtcNow = [this] { return utc; };
        JsonValue settings = JsonValue::MakeObject();
        settings.Set("latencySeconds", 0.3);
        network = CreateAdNetwork(settings, AdNetworkSetup{ContentRoot(), dataFolder.string(), true, true});
        Ads::Install(network);
    }
    void TearDown() override {
        Ads::Install(nullptr);
        network.reset();
        GameWorld::TearDown();
        AdsEnvironment::Reset();
    }
    MyLevelManager& Manager() { return *MyLevelManager::instance; }
    template <class F>
    bool StepUntil(F done, int maxFrames = 60 * 40) {
        for (int i = 0; i < maxFrames && !done(); ++i) Step();
        return done();
    }

    std::shared_ptr<AdNetwork> network;
    std::chrono::system_clock::time_point utc{std::chrono::seconds(1'800'000'000)};
};

TEST_F(Adverts, FromTheSplashThroughAPaidVideoToARetry) {
    ASSERT_TRUE(engine->LoadSceneNow("Splash"));
    ASSERT_TRUE(StepUntil([] { return Scenes::ActiveName() == "MyLevel"; }));
    EXPECT_TRUE(LogContains("SplashScene: Ads Manager Success"));
    EXPECT_TRUE(LogContains("SplashScene: App Open Ads Success"));
    EXPECT_EQ(LogCount("Showing AppOpenAd."), 1u);
    EXPECT_EQ(LogCount("AppOpenAd full screen content closed."), 1u);  // the headless viewer looked, then closed it
    StepSeconds(1);
    EXPECT_EQ(LogCount("Showing AppOpenAd."), 1u);  // the reloaded one is kept, not shown
    ASSERT_EQ(network->Screen().Banners().size(), 1u);
    EXPECT_TRUE(network->Screen().Banners()[0].drawn);  // asked for by the level screen

    // A run worth 200 coins, then the x3 video: twice the coins again once it has played out.
    // The first run: no trial-play offer over the result, whatever the random draws before.
    MyShopManager::SetPlayCount(1);
    Manager().OnDamage(50);
    Manager().OnGameOver();
    Step();
    int paid = MyShopManager::PlayerCoin();
    ASSERT_TRUE(Tap("WinRewardCoinButton"));
    EXPECT_TRUE(network->Screen().ShowingFullScreen());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    StepSeconds(3);
    EXPECT_EQ(MyShopManager::PlayerCoin(), paid);  // nothing before the end of the video
    ASSERT_TRUE(StepUntil([&] { return !network->Screen().ShowingFullScreen(); }, 60 * 5));
    Step(3);
    EXPECT_EQ(MyShopManager::PlayerCoin(), paid + 400);
    EXPECT_TRUE(Shown("WinContinueButton"));
    EXPECT_FALSE(Shown("WinRewardCoinButton"));
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(StepUntil([] { return AdsManager::Instance()->IsRewardedAdReady(); }));  // reloaded

    // The retry asks for the "level" interstitial: refused 5 s after the reward (next-show 15) ...
    utc += std::chrono::seconds(5);
    ASSERT_TRUE(Tap("WinContinueButton"));
    EXPECT_FALSE(network->Screen().ShowingFullScreen());
    Step();
    ASSERT_EQ(Manager().currentState, MyLevelManager::State::START);
    // ... and shown for the reload 15 s after it.
    utc += std::chrono::seconds(10);
    Manager().OnReloadButton();
    EXPECT_TRUE(network->Screen().ShowingFullScreen());
    EXPECT_EQ(network->Screen().FullScreen().format, AdFormat::Interstitial);
    // The advert takes every touch: START under it does nothing, and a drag is not seen.
    Step();
    ASSERT_TRUE(Tap("StartButton"));
    EXPECT_EQ(Manager().currentState, MyLevelManager::State::START);
    engine->SetPointer({{100, 100}, true});
    Step();
    EXPECT_FALSE(Input::PointerHeld());
    engine->SetPointer({{100, 100}, false});
    ASSERT_TRUE(StepUntil([&] { return !network->Screen().ShowingFullScreen(); }, 60 * 5));
    ASSERT_TRUE(Tap("StartButton"));
    EXPECT_NE(Manager().currentState, MyLevelManager::State::START);
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

}  // namespace
}  // namespace kovra::test
