#include <climits>

#include "GameWorld.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/SliderController.h"
#include "platform/physics.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;
using Action = TutorialTrigger::Action;

// Every menu and popup the controller shows or hides.
const char* const MENUS[] = {"StartMenu",           "PoseMenu",           "AngelMenu",
                             "PowerMenu",           "GameMenu",           "WinMenu",
                             "ShopPanel",           "CamButton",          "ResetButton",
                             "TutorialMenu",        "TutorialBackground", "TutorialHandHolder",
                             "popupTrialPlay",      "popupVideoNotReady", "JumpButton",
                             "WinRewardCoinButton", "WinSkipButton",      "WinContinueButton"};

class LevelRun : public LevelSceneWorld {
protected:
    MyLevelManager& Manager() { return *MyLevelManager::instance; }

    // The menus shown right now, from MENUS, so a failure prints the whole picture.
    std::vector<std::string> ShownMenus() {
        std::vector<std::string> shown;
        for (const char* m : MENUS)
            if (Shown(m)) shown.push_back(m);
        return shown;
    }
};

TEST_F(LevelRun, EachButtonOfARunLeadsToItsStateAndMenus) {
    using Names = std::vector<std::string>;
    const Names startMenus{"StartMenu", "CamButton", "ResetButton"};
    ASSERT_NE(MyLevelManager::instance, nullptr);
    EXPECT_EQ(Manager().currentState, State::START);
    EXPECT_EQ(ShownMenus(), startMenus);
    EXPECT_EQ(LogCount("AdsManager: ShowBannerAd"), 1u);

    struct Press {
        const char* button;
        State state;
        Names shown;
    };
    const Press run[] = {
        {"StartButton", State::POSE, {"PoseMenu", "CamButton", "ResetButton"}},
        {"PoseNextButton", State::POSE, {"PoseMenu", "CamButton", "ResetButton"}},
        {"ChangeAngleButton", State::POSE, {"PoseMenu", "CamButton", "ResetButton"}},
        {"CamButton", State::POSE, {"PoseMenu", "CamButton", "ResetButton"}},
        {"PoseOkButton", State::POWER, {"PowerMenu", "CamButton", "ResetButton"}},
        {"PowerGoButton", State::GO, {"GameMenu", "CamButton", "ResetButton", "JumpButton"}},
        // The ragdoll is free from the frame after the click, and the jump button goes with it.
        {"JumpButton", State::GO, {"GameMenu", "CamButton", "ResetButton", "JumpButton"}},
        {nullptr, State::GO, {"GameMenu", "CamButton", "ResetButton"}},
    };
    for (const Press& p : run) {
        SCOPED_TRACE(p.button ? p.button : "the next frame");
        if (p.button) ASSERT_TRUE(Tap(p.button));  // a real press over the widget: nothing may cover it
        else Step();
        EXPECT_EQ(Manager().currentState, p.state);
        EXPECT_EQ(ShownMenus(), p.shown);
    }
    EXPECT_EQ(LogCount("slider value="), 1u);
    EXPECT_EQ(MyLevelManager::SelectedCam(), "Wide");

    Manager().OnDamage(50);  // a run that pays: the video is offered
    Manager().OnGameOver();  // the ragdoll's death watch ends the run
    Step();
    EXPECT_EQ(Manager().currentState, State::FINISH);
    EXPECT_EQ(ShownMenus(), (Names{"WinMenu", "WinRewardCoinButton", "WinSkipButton"}));

    ASSERT_TRUE(Tap("WinRewardCoinButton"));  // no video can be ready here
    EXPECT_TRUE(Shown("popupVideoNotReady"));
    ASSERT_TRUE(Tap("VideoNotReadyOkButton"));
    EXPECT_FALSE(Shown("popupVideoNotReady"));

    ASSERT_TRUE(Tap("WinSkipButton"));
    EXPECT_EQ(LogCount("AdsManager: ShowInterstitial ad_unit_name=level location="), 1u);
    Step();  // the reloaded scene's first frame
    EXPECT_EQ(Manager().currentState, State::START);
    EXPECT_EQ(ShownMenus(), startMenus);
}

TEST_F(LevelRun, PlayCountIsStoredBeforeTheLevelStartIsLogged) {
    struct Case {
        int stored;  // -1: no stored count yet
        int logged;
        const char* level;
    };
    const Case cases[] = {{-1, 1, "level=1001"}, {41, 42, "level=1042"}, {INT_MAX, INT_MAX, "level=12147483647"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.stored >= 0) MyShopManager::SetPlayCount(c.stored);
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        int storedWhenLogged = -1;
        cloud->onEvent = [&](const std::string& line) {
            if (line.rfind("ns_game_start_level", 0) == 0) storedWhenLogged = MyShopManager::PlayCount();
        };
        bool tapped = Tap("StartButton");
        cloud->onEvent = nullptr;
        ASSERT_TRUE(tapped);

        EXPECT_EQ(storedWhenLogged, c.logged);
        EXPECT_EQ(cloud->Count(std::string("ns_game_start_level ") + c.level), 1u);
        EXPECT_EQ(MyShopManager::PlayCount(), c.logged);  // at the limit it stays, never wraps
    }
}

TEST_F(LevelRun, ReloadDuringGoLogsTheEndAsksForTheInterstitialAndRestarts) {
    for (const char* b : {"StartButton", "PoseOkButton", "PowerGoButton"}) ASSERT_TRUE(Tap(b)) << b;
    ASSERT_EQ(Manager().currentState, State::GO);

    ASSERT_TRUE(Tap("ResetButton"));
    ASSERT_TRUE(Tap("ReloadConfirmOkButton"));  // during a drive the player confirms first
    EXPECT_EQ(cloud->Count("ns_game_end_level level=1001"), 1u);
    EXPECT_EQ(LogCount("AdsManager: ShowInterstitial ad_unit_name=level location="), 1u);
    Step();
    EXPECT_EQ(Manager().currentState, State::START);
    EXPECT_TRUE(Shown("StartMenu"));
    EXPECT_EQ(MyShopManager::PlayCount(), 1);  // the reload keeps the run's count

    ASSERT_TRUE(Tap("StartButton"));
    EXPECT_EQ(cloud->Count("ns_game_start_level level=1002"), 1u);
}

TEST_F(LevelRun, PowerSliderSweepsFromPoseOkAndStandsStillAfterGo) {
    ASSERT_TRUE(Tap("StartButton"));
    ASSERT_TRUE(Tap("PoseOkButton"));
    auto* slider = FindObject("PowerSlider")->GetComponent<Slider>();
    float before = slider->Value();
    Step(30);
    EXPECT_NE(slider->Value(), before);
    ASSERT_TRUE(Tap("PowerGoButton"));
    float launched = slider->Value();
    Step(30);
    EXPECT_EQ(slider->Value(), launched);
    EXPECT_EQ(LogCount("slider value=" + FormatFloat(launched)), 1u);
}

// The launch scales the drive by the stopped slider's value and frees every body, a value of 0
// included: the run still enters GO.
TEST_F(LevelRun, LaunchScalesTheDriveByTheSliderAndFreesEveryBody) {
    for (float v : {0.0f, 0.35f, 1.0f}) {
        SCOPED_TRACE(v);
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        Manager().OnStartPlayButton();
        Manager().OnPoseOkButton();
        auto* slider = FindObject("PowerSlider")->GetComponent<SliderController>();
        slider->StopMove();
        FindObject("PowerSlider")->GetComponent<Slider>()->SetValue(v);
        Manager().OnPowerGoButton();

        MyTruck& truck = *Manager().myTruck.Get();
        EXPECT_EQ(Manager().currentState, State::GO);
        EXPECT_EQ(truck.Speed(), truck.max_speed * v);
        EXPECT_EQ(truck.Acceleration(), truck.max_acceleration * v);
        EXPECT_EQ(LogCount("slider value=" + FormatFloat(v)), 1u);
        EXPECT_NEAR(Manager().GetPlayedSec(), 0, 1e-6f);
        std::vector<RigidBody*> bodies;
        Manager().LevelHolder->GetComponentsInChildren<RigidBody>(bodies);
        for (RigidBody* b : bodies) EXPECT_FALSE(b->IsKinematic()) << b->GetObject().Name();
        EXPECT_TRUE(truck.PlayingEngineSound());
        logLines.clear();
    }
}

TEST_F(LevelRun, DebugCoinsAreSavedAtOnce) {
    Manager().OnDebugAddCoin();
    Manager().OnDebugAddCoin();
    EXPECT_EQ(MyShopManager::PlayerCoin(), 1200);
    Restart();
    EXPECT_EQ(MyShopManager::PlayerCoin(), 1200);
}

TEST_F(LevelRun, TutorialHintStopsTimeOnceAndTheJumpButtonStillReachesIt) {
    for (const char* b : {"StartButton", "PoseOkButton", "PowerGoButton"}) ASSERT_TRUE(Tap(b)) << b;

    Manager().OnTutorialTrigger(Action::SLIDE);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    Manager().OnTutorialTrigger(Action::JUMP);
    Step();
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(MyLevelManager::IsTutorialFinished());  // stored before the player reacts
    for (const char* m : {"TutorialMenu", "TutorialBackground", "TutorialHandHolder"}) EXPECT_TRUE(Shown(m)) << m;

    // The overlay keeps the other controls from acting, so no reload happens with time stopped.
    std::string view = MyLevelManager::SelectedCam();
    ASSERT_TRUE(Tap("ResetButton"));
    ASSERT_TRUE(Tap("CamButton"));
    EXPECT_EQ(cloud->CountNamed("ns_game_end_level"), 0u);
    EXPECT_EQ(MyLevelManager::SelectedCam(), view);

    ASSERT_TRUE(Tap("JumpButton"));  // the overlay lies below the jump button
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(Manager().CurrentTutorialAction(), Action::NIL);
    for (const char* m : {"TutorialMenu", "TutorialBackground", "TutorialHandHolder"}) EXPECT_FALSE(Shown(m)) << m;

    Manager().OnTutorialTrigger(Action::JUMP);  // once per installation
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

// Whatever the player presses and whenever, a run always has a way on: a jump zone only stops
// time while the jump button can still answer it, that is during the drive with the rider on
// the truck. Anywhere else the zone is passed by and the hint is kept for a later run.
TEST_F(LevelRun, AJumpZoneStopsTimeOnlyWhileTheJumpCanAnswerIt) {
    struct Case {
        const char* name;
        std::vector<const char*> taps;  // before the rider reaches the zone
        bool jumpFirst;                 // the jump pressed in the frame the rider enters the zone
        bool stopsTime;
    } cases[] = {
        {"BeforeTheLaunch", {"StartButton", "PoseOkButton"}, false, false},
        {"OnTheStartMenu", {}, false, false},
        {"JumpedInTheSameFrame", {"StartButton", "PoseOkButton", "PowerGoButton"}, true, false},
        {"AfterTheJump", {"StartButton", "PoseOkButton", "PowerGoButton", "JumpButton"}, false, false},
        {"RiderOnTheTruck", {"StartButton", "PoseOkButton", "PowerGoButton"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* b : c.taps) ASSERT_TRUE(Tap(b)) << b;
        Step(2);
        if (c.jumpFirst) Manager().OnGameJumpButton();
        Manager().OnTutorialTrigger(Action::JUMP);
        Step();
        EXPECT_EQ(Time::TimeScale(), c.stopsTime ? 0.0f : 1.0f);
        EXPECT_EQ(Manager().CurrentTutorialAction(), c.stopsTime ? Action::JUMP : Action::NIL);
        EXPECT_EQ(MyLevelManager::IsTutorialFinished(), c.stopsTime);
        EXPECT_EQ(Shown("TutorialMenu"), c.stopsTime);
        if (c.stopsTime) {
            EXPECT_TRUE(Tap("JumpButton")) << "the way on";
        }
        EXPECT_EQ(Time::TimeScale(), 1.0f);
        Manager().OnReloadButton();
        Step(2);  // the reload, then the new scene's first frame
    }
}

// A first run jumped early, before the truck reaches level 1's jump zone: the rider flies
// through the zone on its own and the run still ends with its result.
TEST_F(LevelRun, AFirstRunJumpedBeforeTheZoneStillEnds) {
    for (const char* b : {"StartButton", "PoseOkButton"}) ASSERT_TRUE(Tap(b)) << b;
    auto* slider = Manager().powerSliderController->GetComponent<SliderController>();
    slider->StopMove();
    slider->slider->SetValue(0.8333332f);
    ASSERT_TRUE(Tap("PowerGoButton"));
    StepSeconds(0.8f);  // before the truck reaches the zone, late enough for the rider to rise into it
    ASSERT_TRUE(Tap("JumpButton"));
    for (int frame = 0; frame < 60 * 60 && Manager().currentState == State::GO; ++frame) Step();
    EXPECT_TRUE(LogContains("TutorialTrigger")) << "the rider passed the zone";
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(Manager().currentState, State::FINISH);
    EXPECT_FALSE(MyLevelManager::IsTutorialFinished()) << "the hint is kept for a run that can use it";
}

}  // namespace
}  // namespace kovra::test
