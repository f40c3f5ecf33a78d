/*
 * Drives the ads implementation through the AdsManager singleton against a recording ad network
 * and a simulated screen, then checks the calls, events and log lines it leaves behind. Tests that
 * need remote settings write them before the network and the ads start. The network answers on a
 * thread of its own and its results reach the game while frames are stepped, so a test steps
 * before it looks at an outcome. Timing is checked on clocks the tests move by hand, one for UTC
 * and one for local time, not by real waiting.
 */
#include "AdsWorld.h"
#include "KovraAppInfo.h"

namespace kovra::test {
namespace {

using Impl = AdsManagerImpl_GoogleAds_Basic;

class AdsNetworkImpl : public AdsWorld {
protected:
    // Searches from the oldest line, so a text logged several times gives its first position. The
    // tests compare two such positions to prove the order of events.
    size_t LineIndex(const std::string& fragment) const {
        for (size_t i = 0; i < logLines.size(); ++i)
            if (logLines[i].second.find(fragment) != std::string::npos) return i;
        return SIZE_MAX;
    }
    // A full-screen advert is on screen; closes it and waits for the reload it causes.
    void CloseAndSettle() {
        // A fatal assertion in a helper leaves the helper and not the test that called it, so the
        // caller's later checks still run after a failure here.
        ASSERT_TRUE(Screen().ShowingFullScreen());
        // Complete goes before Close because the reward depends on it: a rewarded video closed
        // without it, as in RewardedListenerRules, earns nothing.
        Screen().Complete();
        Screen().Close();
        Step(4);
    }
};

// Follows one start from the first call to loaded adverts. The checks go in time order, since the
// states in between (not initialized, loading, ready) can be seen only between steps.
TEST_F(AdsNetworkImpl, StartUpConfiguresTheNetworkThenRequestsEveryFormat) {
    remote["ns_ad_tag_for_children"] = "1";
    KovraAppInfo::ANDROID_GOOGLE_TEST_DEVICE_ID = "ABCDEF0123456789ABCDEF0123456789";
    KovraAppInfo::IOS_GOOGLE_TEST_DEVICE_ID = "abcdef0123456789abcdef0123456789";
    RecordingAds& network = StartNetwork();
    AdsManager::Instance()->InitAfterATTrack();
    auto* impl = dynamic_cast<Impl*>(AdsManager::Instance()->Implementation());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->bannerUnitId, "unit/banner");
    EXPECT_EQ(impl->appopenAdUnitId, "unit/appopen");
    EXPECT_EQ(Impl::session_start_time, 1'700'000'000);
    EXPECT_FALSE(AdsManager::isInitialized());  // the network answers on its own thread, later
    // One frame is too short for the network's answer, so the manager must still report that it is
    // not initialized; the loop below then waits as long as it takes.
    Step();
    EXPECT_FALSE(AdsManager::isInitialized());
    ASSERT_TRUE(StepUntil([] { return AdsManager::isInitialized(); }));

    // The whole list is compared, so an extra, missing or reordered call fails. The child-directed
    // setting must reach the network before Initialize, and the test devices before the first
    // advert is requested.
    EXPECT_EQ(network.calls,
              (std::vector<std::string>{"SetRequestConfiguration", "Initialize", "SetRequestConfiguration",
                                        "CreateBannerView unit/banner", "LoadInterstitial unit/interstitial",
                                        "LoadRewarded unit/rewarded", "LoadAppOpen unit/appopen"}));
    ASSERT_EQ(network.configurations.size(), 2u);
    EXPECT_EQ(network.configurations[0].tagForChildDirectedTreatment, TagForChildDirectedTreatment::True);
    EXPECT_EQ(network.configurations[0].maxAdContentRating, MaxAdContentRating::G);
    EXPECT_TRUE(network.configurations[0].testDeviceIds.empty());
    // The test devices come as a whole new configuration, which keeps the child-directed switch.
    EXPECT_EQ(network.configurations[1].testDeviceIds,
              (std::vector<std::string>{KovraAppInfo::ANDROID_GOOGLE_TEST_DEVICE_ID,
                                        KovraAppInfo::IOS_GOOGLE_TEST_DEVICE_ID}));
    EXPECT_EQ(network.configurations[1].tagForChildDirectedTreatment, TagForChildDirectedTreatment::True);
    EXPECT_EQ(network.configurations[1].maxAdContentRating, MaxAdContentRating::G);
    // The recorder holds what was passed in; this asks the network behind it what is in force
    // after the second call. Two devices and the switch together show that neither setting was
    // lost.
    EXPECT_EQ(network.inner->CurrentRequestConfiguration().testDeviceIds.size(), 2u);
    EXPECT_EQ(network.inner->CurrentRequestConfiguration().tagForChildDirectedTreatment,
              TagForChildDirectedTreatment::True);
    // Every adapter is reported, the one that is not ready too, before any request.
    size_t vast = LineIndex("MobileAds.Initialize Adapter: vast not ready.");
    size_t sandbox = LineIndex("MobileAds.Initialize Adapter: sandbox is initialized.");
    // A missing adapter line fails one of these two checks: LineIndex then gives SIZE_MAX, which
    // is less than nothing.
    EXPECT_LT(vast, sandbox);
    EXPECT_LT(sandbox, LineIndex("AdsManagerImpl_GoogleAds_Basic.RequestBanner banner_id=unit/banner"));
    // The request has gone out but its answer has not been handled yet; the three frames below
    // bring the adverts to ready.
    EXPECT_EQ(impl->GetAppOpenAdStatus(), AppOpenAdStatus::Loading);

    Step(3);
    EXPECT_TRUE(impl->IsInterstitialReady());
    EXPECT_TRUE(impl->IsRewardedAdReady());
    EXPECT_EQ(impl->GetAppOpenAdStatus(), AppOpenAdStatus::Ready);
    EXPECT_TRUE(LogContains("HandleBannerAdLoaded event received response:{ResponseId: sandbox-"));
    // An adapter that is not ready is normal at start-up, so it must not appear as an error.
    EXPECT_TRUE(ErrorLines().empty());
}

// The wait before the first interstitial counts from the start, later ones from
// last_inter_show_time, which a finished video reward also moves. Reaching the limit exactly is
// enough to show.
TEST_F(AdsNetworkImpl, InterstitialTimingRule) {
    struct Request {
        int afterSeconds;  // since the previous request (the first: since Init)
        bool shown;
    };
    struct Case {
        const char* name;
        const char* firstShow;
        const char* nextShow;
        bool rewardFirst;  // a video reward is earned right before the first request's wait
        std::vector<Request> requests;
    };
    // In the first case the advert shows at 0 s, is refused 14 s later and shows 1 s after that,
    // at 15 s: a refusal does not restart the wait. In the second, 59 s is too early and 60 s is
    // enough. In the third, 5 s after the reward is refused although the first wait is 0, and 5 +
    // 10 = 15 s passes.
    const Case cases[] = {
        {"first 0, next 15", "0", "15", false, {{0, true}, {14, false}, {1, true}}},
        {"first 60", "60", "15", false, {{59, false}, {1, true}}},
        {"reward 5 s before", "0", "15", true, {{5, false}, {10, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest calls SetUp once for the whole test, so each case takes the world down and builds
        // a new one. The pair stays balanced with the TearDown that gtest runs at the end. Remote
        // texts go in after SetUp and before the start.
        TearDown();
        SetUp();
        remote["ns_ad_interstitial_first_show_sec"] = c.firstShow;
        remote["ns_ad_interstitial_next_show_sec"] = c.nextShow;
        StartNetwork();
        Impl& impl = StartAds();
        if (c.rewardFirst) {
            impl.ShowRewardedAd("level");
            CloseAndSettle();
            // The reward stamps the same clock value that an interstitial would, which is why the
            // next interstitial has to wait 15 s from here.
            EXPECT_EQ(Impl::last_inter_show_time, NowSeconds());
        }
        for (const Request& r : c.requests) {
            AdvanceUtc(r.afterSeconds);
            // Marks the end of the log, so that the count below covers this request alone.
            size_t before = logLines.size();
            AdsManager::Instance()->ShowInterstitial(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
            EXPECT_EQ(Screen().ShowingFullScreen(), r.shown) << "after " << r.afterSeconds << " s";
            if (std::string(c.firstShow) == "60" && !r.shown) {
                // Refused before any other check: the name line and the first time line only.
                size_t implLines = 0;
                // Lines that begin with "AdsManager: " come from the manager in front and are left
                // out; rfind with position 0 matches at the start of the line only.
                for (size_t i = before; i < logLines.size(); ++i)
                    if (logLines[i].second.rfind("AdsManager: ", 0) != 0) ++implLines;
                EXPECT_EQ(implLines, 2u);
                // This looks at the whole log, which works because the refused request is the
                // first one in this case's new world. The text belongs to the later check, which
                // must not be reached.
                EXPECT_EQ(LogCount(",last_inter_show_time="), 0u);
            }
            if (r.shown) {
                EXPECT_EQ(impl.currentInterstitialAdunitName, "level");
                EXPECT_EQ(impl.currentInterstitialLocation, "");
                // The screen has to be free and a new advert loaded before the next request, or a
                // refusal could come from something other than the timing rule.
                CloseAndSettle();
                EXPECT_TRUE(impl.IsInterstitialReady());  // reloaded after the close
            }
        }
    }
}

// Upper and lower case are both accepted, as "Top" and "top" show. A text that is not recognised
// falls back: "leaderboard" gives the standard banner and "left" gives the bottom.
TEST_F(AdsNetworkImpl, BannerSizeAndPositionFromTheirRemoteTexts) {
    struct Case {
        const char* size;
        const char* position;
        AdSize expectedSize;
        AdPosition expectedPosition;
    };
    const Case cases[] = {
        {"banner", "bottom", AdSize::Banner(), AdPosition::Bottom},
        {"SMART_BANNER", "Top", AdSize::SmartBanner(), AdPosition::Top},
        {"adaptive_banner", "top", AdSize::AnchoredAdaptiveCurrentOrientation(AdSize::FULL_WIDTH), AdPosition::Top},
        {"leaderboard", "left", AdSize::Banner(), AdPosition::Bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.position);
        TearDown();
        SetUp();
        remote["ns_ad_banner_size"] = c.size;
        remote["ns_ad_banner_position"] = c.position;
        RecordingAds& network = StartNetwork();
        StartAds();
        // Stops here if no banner was created, since the next lines read element 0.
        ASSERT_EQ(network.bannerSizes.size(), 1u);
        EXPECT_EQ(network.bannerSizes[0], c.expectedSize);
        EXPECT_EQ(network.bannerPositions[0], c.expectedPosition);
    }
}

TEST_F(AdsNetworkImpl, DisabledBannerIsNeverCreatedAndShowAndHideDoNothing) {
    remote["ns_ad_banner_enabled"] = "true";  // only "1" switches it on
    RecordingAds& network = StartNetwork();
    Impl& impl = StartAds();
    // The request line is logged even with the banner switched off, so this line in a log does not
    // prove that a banner exists; the null view below does.
    EXPECT_TRUE(LogContains("AdsManagerImpl_GoogleAds_Basic.RequestBanner banner_id=unit/banner"));
    EXPECT_EQ(impl.bannerView, nullptr);
    // Both calls run with no banner view behind them and must pass without effect.
    AdsManager::Instance()->ShowBannerAd();
    AdsManager::Instance()->HideBannerAd();
    Step(2);
    EXPECT_TRUE(Screen().Banners().empty());
    EXPECT_EQ(std::count(network.calls.begin(), network.calls.end(), "CreateBannerView unit/banner"), 0);
}

TEST_F(AdsNetworkImpl, BannerShowsOnRequestAndItsClicksCountTowardTheProtection) {
    // With a limit of 2, the second click brings ClickCount to 2 and hides the banner.
    remote["ns_ad_click_protection_count"] = "2";
    StartNetwork();
    StartAds();
    ASSERT_EQ(Screen().Banners().size(), 1u);
    EXPECT_FALSE(Screen().Banners()[0].drawn);  // loaded, but not asked for yet
    AdsManager::Instance()->ShowBannerAd();
    Step(3);  // drawn, then the network reports the impression, then our handler runs
    EXPECT_TRUE(Screen().Banners()[0].drawn);
    EXPECT_TRUE(LogContains("HandleBannerAdImpressionRecorded event received"));
    for (int click = 0; click < 2; ++click) {
        EXPECT_TRUE(Screen().Click());
        // Each click needs frames of its own: the network raises it first, then the handler counts
        // it.
        Step(2);
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), "ns_ad_click"), 2);
    EXPECT_EQ(AdsManager::Instance()->ClickCount(), 2);
    EXPECT_FALSE(Screen().Banners()[0].drawn);  // hidden by the second click
}

TEST_F(AdsNetworkImpl, RewardedListenerRules) {
    StartNetwork();
    // Starts the manager directly and does not wait, because the first listener has to be set
    // before the start-up completes.
    AdsManager::Instance()->InitAfterATTrack();
    auto& impl = *dynamic_cast<Impl*>(AdsManager::Instance()->Implementation());
    std::vector<std::string> ran;
    std::vector<std::thread::id> threads;
    // Before the start-up completion there is no callback list: dropped.
    AdsManager::Instance()->setVideoRewardedListener([&] { ran.push_back("early"); });
    ASSERT_TRUE(StepUntil([&] { return impl.IsRewardedAdReady(); }));

    // The network raises its events on a thread of its own; the implementation's run on ours.
    std::thread::id eventThread;
    // Added straight to the network's advert, so it runs on the thread that raises the event and
    // records which one that is. The listener set below records its own thread for comparison.
    impl.rewardedAd->OnAdFullScreenContentOpened.Add([&] { eventThread = std::this_thread::get_id(); });
    // Twice before one show: only the second runs.
    AdsManager::Instance()->setVideoRewardedListener([&] { ran.push_back("first"); });
    AdsManager::Instance()->setVideoRewardedListener([&] {
        ran.push_back("second");
        threads.push_back(std::this_thread::get_id());
    });
    AdsManager::Instance()->ShowRewardedAd("level");
    // Checked with no step in between: the show event is logged by the call itself, before the
    // advert has finished.
    EXPECT_EQ(events, (std::vector<std::string>{"ns_ad_show_rewarded location=level"}));
    Screen().Complete();
    Screen().Close();
    Step(3);
    // Neither "early" nor "first" ran: one was dropped before start-up and the other was replaced
    // by the later listener.
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    EXPECT_EQ(threads, (std::vector<std::thread::id>{mainThread}));
    EXPECT_NE(eventThread, std::thread::id{});
    EXPECT_NE(eventThread, mainThread);
    EXPECT_EQ(events.back(), "ns_ad_earn_rewarded location=level");
    EXPECT_TRUE(LogContains("Rewarded ad rewarded the user. Type: coins, amount: 1."));
    // The reward always comes before the close, whose handler reloads.
    EXPECT_LT(LineIndex("AdsManagerImpl_GoogleAds_Basic.HandleUserEarnedReward"),
              LineIndex("AdsManagerImpl_GoogleAds_Basic.HandleRewardBasedVideoClosed event received"));

    // Closed early (the close button shows after 5 s of a 6 s video): no reward.
    ASSERT_TRUE(StepUntil([&] { return impl.IsRewardedAdReady(); }));
    AdsManager::Instance()->ShowRewardedAd("level");
    Screen().Close();  // before the button: closes as soon as it shows
    // 5.5 s lies between the button at 5 s and the end at 6 s, so the video closes without having
    // been watched to its end.
    StepSeconds(5.5f);
    EXPECT_FALSE(Screen().ShowingFullScreen());
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ns_ad_earn_rewarded location=level"), 1);

    // Not showable: nothing is shown and no event is logged.
    ASSERT_TRUE(StepUntil([&] { return impl.IsRewardedAdReady(); }));
    // Destroys the advert behind the implementation's back, so the show call meets one that is
    // held but can no longer be shown.
    impl.rewardedAd->Destroy();
    size_t eventCount = events.size();
    AdsManager::Instance()->ShowRewardedAd("level");
    EXPECT_FALSE(Screen().ShowingFullScreen());
    EXPECT_EQ(events.size(), eventCount);
}

TEST_F(AdsNetworkImpl, RewardWithNoListenerIsLoggedAndDelaysTheNextInterstitial) {
    StartNetwork();
    Impl& impl = StartAds();
    // Moves the clock off the session start, so that the stamp checked below (1'700'000'000 + 100)
    // can come only from the reward.
    AdvanceUtc(100);
    impl.ShowRewardedAd("trial");
    CloseAndSettle();
    EXPECT_EQ(events,
              (std::vector<std::string>{"ns_ad_show_rewarded location=trial", "ns_ad_earn_rewarded location=trial"}));
    EXPECT_EQ(Impl::last_inter_show_time, 1'700'000'100);
}

// The expiry time itself already counts as expired: 14:00:00 is refused and 13:59:59 shows. The
// local clock is set by hand to reach both sides of that limit.
TEST_F(AdsNetworkImpl, AppOpenStatusAndItsFourHourExpiryOnTheLocalClock) {
    StartNetwork();
    Impl& impl = StartAds();
    ASSERT_EQ(impl.GetAppOpenAdStatus(), AppOpenAdStatus::Ready);
    const LocalDateTime loadedAt = local;  // 10:00
    EXPECT_EQ(impl.appOpenAdExpireTime, loadedAt + std::chrono::hours(4));

    local = loadedAt + std::chrono::hours(4);  // 14:00:00: expired
    AdsManager::Instance()->ShowAppOpenAd();
    EXPECT_TRUE(LogContains("AppOpenAd is not ready yet."));
    EXPECT_FALSE(Screen().ShowingFullScreen());
    EXPECT_EQ(impl.GetAppOpenAdStatus(), AppOpenAdStatus::Ready);  // neither destroyed nor reloaded

    // Turning the clock back makes the same advert valid again, which also proves that the refused
    // show left it intact.
    local = loadedAt + std::chrono::hours(4) - std::chrono::seconds(1);  // 13:59:59
    AdsManager::Instance()->ShowAppOpenAd();
    EXPECT_TRUE(LogContains("Showing AppOpenAd."));
    Step(3);  // the impression counts on the first frame shown, and reaches the game after it
    EXPECT_EQ(impl.GetAppOpenAdStatus(), AppOpenAdStatus::Showing);
    EXPECT_TRUE(LogContains("AppOpenAd paid 1000 USD."));
    EXPECT_TRUE(LogContains("AppOpenAd recorded an impression."));
    Screen().Click();
    Screen().Close();
    Step(2);  // the network raises the close, then our handler runs: closed, destroyed, loading again
    EXPECT_EQ(impl.GetAppOpenAdStatus(), AppOpenAdStatus::Loading);
    EXPECT_TRUE(LogContains("Destroying AppOpenAd."));
    EXPECT_EQ(std::count(events.begin(), events.end(), "ns_ad_click"), 1);
    // Three more frames let the reload finish; no second request from the game is needed.
    Step(3);
    EXPECT_EQ(impl.GetAppOpenAdStatus(), AppOpenAdStatus::Ready);
}

TEST_F(AdsNetworkImpl, FailedLoadsAreFinal) {
    StartNetwork(R"({"loadFailure": "no_fill"})");
    Impl& impl = StartAds();
    // Gives a retry thirty frames in which to appear; the status must still be the failed one
    // afterwards.
    Step(30);
    EXPECT_EQ(impl.GetAppOpenAdStatus(), AppOpenAdStatus::LoadFailed);
    EXPECT_TRUE(LogContains("AppOpenAd load failed. error =no fill: empty VAST from app_open.xml"));
    EXPECT_FALSE(impl.IsRewardedAdReady());
    EXPECT_TRUE(LogContains("Rewarded ad failed to load an ad with error : Code: 3, Message: no fill"));
    EXPECT_TRUE(LogContains("HandleBannerAdFailedToLoad event received with message: no fill"));
    EXPECT_TRUE(LogContains("HandleOnInterstitialAdFailedToLoad event received with message: no fill"));
    // No interstitial is held: the timing rule stops at its last check, and nothing reloads.
    size_t loads = LogCount(".RequestInterstitial interstitialAdUnitId=");
    AdsManager::Instance()->ShowInterstitial(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
    EXPECT_EQ(LogCount(".RequestInterstitial interstitialAdUnitId="), loads);
    EXPECT_FALSE(Screen().ShowingFullScreen());
    // A failed load gives the same answer as an expired advert: the log line, and nothing on
    // screen.
    AdsManager::Instance()->ShowAppOpenAd();
    EXPECT_TRUE(LogContains("AppOpenAd is not ready yet."));
}

TEST_F(AdsNetworkImpl, CallbacksForAnImplementationThatIsGoneAreDropped) {
    StartNetwork();
    AdsManager::Instance()->InitAfterATTrack();
    AdsManager::Instance()->SetImplementation(nullptr);  // the start-up completion is still to come
    // Enough frames for the network's answer to arrive and find its receiver gone. An adapter line
    // in the log would mean that the completion had run all the same.
    Step(10);
    EXPECT_EQ(LogCount("MobileAds.Initialize Adapter:"), 0u);
}

}  // namespace
}  // namespace kovra::test
