/*
 * Takes sandbox adverts through load, show, frames and close, and checks the order of their
 * events, the tracking lines in the log, the game's time scale and who gets the back key. The
 * settings given to Start choose the course: with "wait" an advert stays up until the test or the
 * back key closes it, while other outcomes and the failure settings act by themselves. Events are
 * raised on the network's thread, so tests step a few frames before they read a Recorder. Tests
 * that need several settings rebuild the whole world in between.
 */
#include <utility>

#include "AdNetworkWorld.h"
#include "engine/Backends.h"
#include "platform/input.h"

namespace kovra::test {
namespace {

using AdScreenTest = AdNetworkWorld;

TEST_F(AdScreenTest, RewardedVideoPlaysToItsEndPaysBeforeItClosesAndPausesTheGame) {
    Start(R"({"headlessOutcome": "wait"})");
    std::shared_ptr<RewardedAd> ad = LoadRewarded();
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->CanShowAd());
    Recorder r;
    Watch(*ad, r);
    ad->Show([&r](const Reward& reward) { r.Add("reward " + reward.type); });
    EXPECT_FALSE(ad->CanShowAd());  // shown once
    AdScreen& screen = network->Screen();
    ASSERT_TRUE(screen.ShowingFullScreen());
    EXPECT_EQ(Time::TimeScale(), 0.0f);

    std::vector<int> countdown;
    std::vector<bool> closeShown;
    // Each pass samples before it steps, so the samples fall at 0 to 5 s: the countdown starts at
    // 6, and the close button is first seen in the last sample.
    for (int second = 0; second < 6; ++second) {
        countdown.push_back(screen.FullScreen().countdown);
        closeShown.push_back(screen.FullScreen().closeShown);
        StepSeconds(1);
    }
    EXPECT_EQ(countdown, (std::vector<int>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(closeShown, (std::vector<bool>{false, false, false, false, false, true}));  // after 5 s of video
    Step(2);
    EXPECT_TRUE(screen.ShowingFullScreen());  // played out: the player closes it
    EXPECT_EQ(screen.FullScreen().countdown, 0);
    EXPECT_TRUE(screen.Close());
    Step(2);
    EXPECT_FALSE(screen.ShowingFullScreen());
    EXPECT_EQ(Time::TimeScale(), 1.0f);

    EXPECT_EQ(r.Events(),
              (std::vector<std::string>{"opened", "impression", "paid 2500 USD", "reward coins", "closed"}));
    EXPECT_TRUE(r.offMainThread);
    // A quarter of the 6 s video is 1.5 s, so the quartiles fall at 1.5, 3 and 4.5 s, all between
    // start and complete.
    EXPECT_EQ(TrackingLines(),
              (std::vector<std::string>{"sandbox://rewarded/impression", "sandbox://rewarded/creativeView",
                                        "sandbox://rewarded/start", "sandbox://rewarded/firstQuartile",
                                        "sandbox://rewarded/midpoint", "sandbox://rewarded/thirdQuartile",
                                        "sandbox://rewarded/complete", "sandbox://rewarded/close"}));
}

TEST_F(AdScreenTest, WhatTheHeadlessViewerDoesWithAVideo) {
    struct Case {
        const char* outcome;
        std::vector<std::string> events;
        float closedBySeconds;  // game of frames until nothing shows
    };
    // The times leave 0.1 s of slack: the video ends at 6 s, and the early close comes at 5 s,
    // when the button appears, so it earns no reward. A failed show raises neither opened nor
    // paid.
    const Case cases[] = {
        {"complete", {"opened", "impression", "paid 2500 USD", "reward coins", "closed"}, 6.1f},
        {"close_early", {"opened", "impression", "paid 2500 USD", "closed"}, 5.1f},
        {"fail_to_show", {"failed: the viewer's outcome is fail_to_show"}, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        // The outcome is read by Start, so each row gets a new world and a new network.
        TearDown();
        SetUp();
        Start(std::string(R"({"headlessOutcome": ")") + c.outcome + "\"}");
        std::shared_ptr<RewardedAd> ad = LoadRewarded();
        ASSERT_NE(ad, nullptr);
        Recorder r;
        Watch(*ad, r);
        ad->Show([&r](const Reward& reward) { r.Add("reward " + reward.type); });
        StepSeconds(c.closedBySeconds);
        Step(2);
        EXPECT_FALSE(network->Screen().ShowingFullScreen());
        EXPECT_EQ(r.Events(), c.events);
        EXPECT_EQ(Time::TimeScale(), 1.0f);
    }
}

TEST_F(AdScreenTest, PictureClosesAtOnceAndAClickOpensItsAddress) {
    Start(R"({"headlessOutcome": "wait"})");
    std::shared_ptr<InterstitialAd> ad = LoadInterstitial();
    ASSERT_NE(ad, nullptr);
    Recorder r;
    Watch(*ad, r);
    ad->Show();
    AdScreen& screen = network->Screen();
    EXPECT_TRUE(screen.FullScreen().closeShown);
    // A scene loaded under the advert sets its time scale: held until the close, then restored.
    Time::SetTimeScale(0.5f);
    Step();
    // One frame is enough for the advert to stop the clock again, while 0.5 is kept for the close.
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(screen.Click());
    EXPECT_TRUE(screen.Close());
    // Close works within the call: the screen is empty and the time scale is back before another
    // frame. The events still need the frames stepped below.
    EXPECT_FALSE(screen.ShowingFullScreen());
    EXPECT_EQ(Time::TimeScale(), 0.5f);
    Step(2);
    EXPECT_EQ(r.Events(), (std::vector<std::string>{"opened", "impression", "paid 1200 USD", "clicked", "closed"}));
    EXPECT_TRUE(LogContains("https://example.com/kovra-test-ad"));  // headless: the opener logs the address
    std::vector<std::string> tracking = TrackingLines();
    EXPECT_NE(std::find(tracking.begin(), tracking.end(), "sandbox://interstitial/click"), tracking.end());
    // Shown once: a second show fails.
    ad->Show();
    Step(2);
    EXPECT_EQ(r.Events().back(), "failed: the advert was shown already");
}

// A window whose back key is pressed when the test says so.
class BackKeyWindow final : public Frontend {
public:
    bool* press;
    explicit BackKeyWindow(bool* p) : press(p) {}
    bool PollEvents(PointerState&) override { return true; }
    void Render() override {}
    int Width() const override { return 1280; }
    int Height() const override { return 720; }
    bool Screenshot(const std::string&) override { return false; }
    // Reading clears the flag, so one press is reported once and cannot leak into the next frame.
    bool EscapePressed() override { return std::exchange(*press, false); }
};

// Reads the back key after the advert's screen has had its turn, as the game's back key does.
class BackReader final : public Component {
public:
    // Counts the frames in which a press still reached the game.
    int seen = 0;
    void OnFrame() override { seen += Input::BackPressed() ? 1 : 0; }
};

TEST_F(AdScreenTest, TheBackKeyBelongsToTheAdvertOnScreen) {
    bool press = false;
    Backends::SetFrontend(std::make_unique<BackKeyWindow>(&press));
    Start(R"({"headlessOutcome": "wait"})");
    std::shared_ptr<RewardedAd> ad = LoadRewarded();
    ASSERT_NE(ad, nullptr);
    auto* reader = CreateObject("GameBackKey")->AddComponent<BackReader>();
    ad->Show([](const Reward&) {});
    press = true;
    Step();
    EXPECT_TRUE(network->Screen().ShowingFullScreen());  // no close button yet: nothing happens
    StepSeconds(5);
    press = true;
    Step();
    EXPECT_FALSE(network->Screen().ShowingFullScreen());  // closed by it
    // Both presses were swallowed, even the first, which closed nothing.
    EXPECT_EQ(reader->seen, 0);
    press = true;
    Step();
    EXPECT_EQ(reader->seen, 1);  // no advert: the game has it again
    Backends::SetFrontend(nullptr);
}

TEST_F(AdScreenTest, OneFullScreenAdvertAtATimeAndTheShowFailureSetting) {
    Start(R"({"headlessOutcome": "wait"})");
    std::shared_ptr<InterstitialAd> first = LoadInterstitial();
    std::shared_ptr<InterstitialAd> second = LoadInterstitial();
    ASSERT_TRUE(first && second);
    Recorder r;
    Watch(*second, r);
    first->Show();
    // The refused show raises its failure alone, without opened or impression.
    second->Show();
    Step(2);
    EXPECT_EQ(r.Events(), (std::vector<std::string>{"failed: another full-screen advert is showing"}));

    TearDown();
    SetUp();
    Start(R"({"showFailure": true})");
    std::shared_ptr<RewardedAd> ad = LoadRewarded();
    ASSERT_NE(ad, nullptr);
    Recorder failing;
    Watch(*ad, failing);
    // A reward would show up as an extra event in the comparison below.
    ad->Show([&failing](const Reward&) { failing.Add("reward"); });
    Step(2);
    EXPECT_EQ(failing.Events(), (std::vector<std::string>{"failed: show failure (adNetwork.showFailure)"}));
    EXPECT_EQ(TrackingLines().back(), "sandbox://rewarded/error?code=405");
}

TEST_F(AdScreenTest, SandboxLoadFailureKinds) {
    struct Case {
        const char* settings;
        const char* error;
    };
    // The failures come at two stages: the first three rows stop at the document, while the last
    // gets past it and fails on the video file.
    const Case cases[] = {
        {R"({"fillRate": 0})", "Code: 3, Message: no fill: empty VAST from rewarded.xml"},
        {R"({"loadFailure": "network"})", "Code: 2, Message: cannot fetch the VAST document rewarded.xml"},
        {R"({"loadFailure": "malformed"})", "Code: 0, Message: malformed VAST from rewarded.xml"},
        {R"({"loadFailure": "media"})", "Code: 2, Message: cannot fetch the creative test_video.mp4: 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        TearDown();
        SetUp();
        Start(c.settings);
        std::string error;
        EXPECT_EQ(LoadRewarded(&error), nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The latency is counted on the network's clock: 0.5 s is 30 frames.
    TearDown();
    SetUp();
    Start(R"({"latencySeconds": 0.5})");
    int64_t before = Time::FrameCount();
    ASSERT_NE(LoadRewarded(), nullptr);
    // Two fetches of 30 frames make 60. It is a lower bound, because the waiting can take extra
    // frames.
    EXPECT_GE(Time::FrameCount() - before, 60);  // the document and then the video file
}

}  // namespace
}  // namespace kovra::test
