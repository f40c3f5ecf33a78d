// How the level scene's menus behave for a player: popups keep the pointer to themselves.
#include <cmath>

#include "GameWorld.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "platform/prefs.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;

// Fixture for tests that mostly press buttons through Tap(), so that whatever lies on top of a
// button can take the press.
class Menus : public LevelSceneWorld {
protected:
    // Taps from the start menu through pose and power to the launch. The function returns void
    // because fatal assertions require it.
    void Drive() {
        for (const char* button : {"StartButton", "PoseOkButton", "PowerGoButton"}) ASSERT_TRUE(Tap(button)) << button;
        ASSERT_EQ(M().currentState, State::GO);
    }
};

TEST_F(Menus, OpenSettingsKeepTheStartButtonAndTheHudFromThePointer) {
    ASSERT_TRUE(Tap("SettingButton"));
    ASSERT_TRUE(Shown("SettingGroup"));
    const std::string view = PreferenceStore::GetString("SelectedCam", "Back");
    for (const char* under : {"StartButton", "CamButton", "ResetButton"}) {
        // A true result only means the press was made at that spot. That the button underneath did
        // not get it is shown by the unchanged state and the open panel.
        EXPECT_TRUE(Tap(under)) << under;
        EXPECT_EQ(M().currentState, State::START) << under;
        EXPECT_TRUE(Shown("SettingGroup")) << under;
    }
    EXPECT_EQ(PreferenceStore::GetString("SelectedCam", "Back"), view);
    EXPECT_EQ(Scenes::ActiveName(), "MyLevel");

    ASSERT_TRUE(Tap("SettingCloseButton"));
    EXPECT_FALSE(Shown("SettingGroup"));
    // The same button works once the panel is closed, so it was the panel that held the press
    // back.
    ASSERT_TRUE(Tap("StartButton"));
    EXPECT_EQ(M().currentState, State::POSE);
}

TEST_F(Menus, TheViewButtonNamesTheViewInUse) {
    EXPECT_EQ(TextOf("CamButtonLabel"), "VIEW: BACK");
    for (const char* next : {"VIEW: WIDE", "VIEW: FRONT", "VIEW: BACK"}) {
        ASSERT_TRUE(Tap("CamButton"));
        EXPECT_EQ(TextOf("CamButtonLabel"), next);
    }
}

TEST_F(Menus, ReloadDuringADriveAsksFirstAndHoldsTheClock) {
    Drive();
    ASSERT_TRUE(Tap("ResetButton"));
    EXPECT_TRUE(Shown("popupReloadConfirm"));
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    const float clock = Time::Now();
    Step(30);
    // Exact equality is intended: with a time scale of 0, thirty frames must add nothing to the
    // clock.
    EXPECT_EQ(Time::Now(), clock);
    EXPECT_TRUE(Tap("JumpButton"));  // under the question: nothing happens
    EXPECT_TRUE(M().myRagdoll.Get()->isAttachedToTruck());

    ASSERT_TRUE(Tap("ReloadConfirmCancelButton"));
    EXPECT_FALSE(Shown("popupReloadConfirm"));
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(cloud->CountNamed("ns_game_end_level"), 0u);  // the run was not left
    EXPECT_EQ(M().currentState, State::GO);

    ASSERT_TRUE(Tap("ResetButton"));
    ASSERT_TRUE(Tap("ReloadConfirmOkButton"));
    Step();
    EXPECT_EQ(M().currentState, State::START);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    // One in total: neither asking the question nor cancelling it logs a level end, only the
    // confirmed reload.
    EXPECT_EQ(cloud->CountNamed("ns_game_end_level"), 1u);
}

TEST_F(Menus, ReloadOutsideADriveGoesAtOnce) {
    ASSERT_TRUE(Tap("ResetButton"));
    EXPECT_FALSE(Shown("popupReloadConfirm"));
    EXPECT_EQ(cloud->CountNamed("ns_game_end_level"), 1u);
}

TEST_F(Menus, TheVideoIsOfferedOnlyWhenTheRunPaid) {
    struct Case {
        float damage;
        bool offered;
    };
    // 10 is the last damage that pays nothing and 11 the first that pays, 100 coins.
    for (Case c : {Case{0, false}, Case{10, false}, Case{11, true}}) {
        // The previous case left its run finished, so each one starts from a fresh scene.
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        M().OnDamage(c.damage);
        M().OnGameOver();
        EXPECT_EQ(Shown("WinRewardCoinButton"), c.offered) << c.damage;
        EXPECT_TRUE(Shown("WinSkipButton")) << c.damage;
        EXPECT_EQ(TextOf("WinSkipButtonLabel"), "PLAY AGAIN");
        Step();  // alone, PLAY AGAIN takes the middle of the row
        const Rect r = FindObject("WinSkipButton")->GetComponent<RectTransform>()->ScreenRect();
        // Compares two truths: the button is centred within a pixel exactly when no video is
        // offered. On a 1280 wide screen, x 540 and width 200 give 640 - 640 = 0, which is
        // centred.
        EXPECT_EQ(std::abs(r.x + r.width / 2 - Screen::Width() / 2.0f) < 1, !c.offered) << c.damage;
    }
}

TEST_F(Menus, ALinkThatCannotOpenSaysSoOnScreen) {
    EXPECT_EQ(TextOf("NoticeText"), "");
    // The refused link must do more than return false: the notice is up by the next frame and gone
    // again four seconds later.
    EXPECT_FALSE(App::OpenUrl("file:///etc/passwd"));
    Step();
    EXPECT_EQ(TextOf("NoticeText"), "This link cannot be opened");
    StepSeconds(4);
    EXPECT_EQ(TextOf("NoticeText"), "");
}

}  // namespace
}  // namespace kovra::test
