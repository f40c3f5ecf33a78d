// The end of a run, the view cycle, the sound switch and press feedback in the level scene.
#include <climits>

#include "GameWorld.h"
#include "KovraGame/Scripts/KovraButtonScale.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraSDK/RateUsManager/InAppReviewManager.h"
#include "KovraSDK/SettingButton/SettingButton.h"
#include "platform/camera_rig.h"
#include "platform/physics.h"

namespace kovra::test {
namespace {

// Drives the loaded level scene through its live managers and named buttons, then reads the
// outcome back from visible objects, label texts, stored preferences, logged cloud events and
// played sounds. Many checks come in two halves: what must hold the moment a call returns, such as
// a stored balance, and what holds only after the engine has stepped, such as counting labels or
// the camera position. Preferences outlive a scene reload while object pointers do not, so tests
// that reload look their objects up again. A missing level manager fails in SetUp, which keeps
// GoogleTest from running the test body at all.
class RunScene : public LevelSceneWorld {
protected:
    void SetUp() override {
        LevelSceneWorld::SetUp();
        ASSERT_NE(MyLevelManager::instance, nullptr);
    }
};

TEST(CoinTable, EveryBoundary) {
    // Both sides of each step are listed, because the upper bounds are inclusive: 10 still pays
    // nothing and 11 pays 100, 3000 pays 5000 and 3001 pays 10000. Negative damage pays nothing,
    // and the top band has no upper end.
    const std::pair<int, int> table[] = {
        {INT_MIN, 0}, {-5, 0},      {0, 0},       {10, 0},      {11, 100},     {30, 100},        {31, 200},
        {100, 200},   {101, 300},   {300, 300},   {301, 400},   {500, 400},    {501, 500},       {1000, 500},
        {1001, 2000}, {2000, 2000}, {2001, 5000}, {3000, 5000}, {3001, 10000}, {INT_MAX, 10000},
    };
    for (auto [damage, coins] : table) EXPECT_EQ(MyLevelManager::getCoinByDamage(damage), coins) << damage;
}

TEST_F(RunScene, DamageRoundsHalvesToEvenAndStopsAtTheIntLimit) {
    // Each hit is rounded as it arrives: 2 + 4 + 0 + 0 = 6. Rounding halves up would give 3 + 4 =
    // 7, and letting the negative impulse through would lower the total.
    M().OnDamage(2.5f);
    M().OnDamage(3.5f);
    M().OnDamage(0.4f);
    M().OnDamage(-7);
    EXPECT_EQ(M().DamageCount(), 6);
    // 3e9 is already larger than an int can hold, so the first call tests the conversion and the
    // second tests adding to a full counter. Either one could wrap to a negative total if it were
    // not clamped.
    M().OnDamage(3e9f);
    M().OnDamage(3e9f);
    EXPECT_EQ(M().DamageCount(), INT_MAX);
}

TEST_F(RunScene, GameOverPaysBeforeAnyVideoAndTheRewardPaysTwiceMore) {
    MyShopManager::SetPlayerCoin(1000);
    // 600 lies in the 501 to 1000 band of the coin table.
    M().OnDamage(600);  // 500 coins
    M().OnGameOver();
    EXPECT_EQ(M().currentState, MyLevelManager::State::FINISH);
    EXPECT_EQ(MyShopManager::PlayerCoin(), 1500);  // stored at once
    EXPECT_TRUE(Shown("WinMenu"));
    EXPECT_TRUE(Shown("WinRewardCoinButton"));
    EXPECT_TRUE(Shown("WinSkipButton"));
    EXPECT_FALSE(Shown("WinContinueButton"));
    EXPECT_FALSE(Shown("CamButton"));
    EXPECT_FALSE(Shown("GameMenu"));
    EXPECT_EQ(TextOf("PlayerCoinText"), "1000");  // counters start from their old values
    EXPECT_EQ(TextOf("WinCoinText"), "0");
    EXPECT_EQ(PreferenceStore::GetInt(InAppReviewManager::REVIEW_COUNTER_KEY, 0), 1);
    EXPECT_EQ(cloud->Count("ns_game_end_level level=1000"), 1u);
    // Long enough for both labels to finish counting; the stored balance was final before this
    // step.
    StepSeconds(2.2f);
    EXPECT_EQ(TextOf("PlayerCoinText"), "1500");
    EXPECT_EQ(TextOf("WinCoinText"), "500");
    EXPECT_EQ(TextOf("WinDamageText"), "600");

    // The reward adds 2 x 500 to the 1500 already stored, so the run pays three times its coins in
    // total.
    M().OnWinRewardCoinsEarned();
    EXPECT_EQ(MyShopManager::PlayerCoin(), 2500);
    // The second count starts from the 500 already on show and not from zero, then climbs to 1500.
    EXPECT_EQ(TextOf("WinCoinText"), "500");
    EXPECT_TRUE(Shown("WinContinueButton"));
    EXPECT_FALSE(Shown("WinRewardCoinButton"));
    EXPECT_FALSE(Shown("WinSkipButton"));
    StepSeconds(2.2f);
    EXPECT_EQ(TextOf("WinCoinText"), "1500");
    EXPECT_EQ(TextOf("PlayerCoinText"), "2500");
}

// A run without damage still ends: result shown, nothing paid, level end logged; and a trial
// play lasts that one run.
TEST_F(RunScene, ZeroDamageRunEndsAndClearsTheTrialFlag) {
    MyShopManager::SetIsTrailPlay(true);
    M().OnGameOver();
    EXPECT_FALSE(MyShopManager::isTrailPlay());
    EXPECT_EQ(M().Coin(), 0);
    // No balance is set in this test, so 1000 is what the scene starts with, and a run that pays
    // nothing must leave it alone.
    EXPECT_EQ(MyShopManager::PlayerCoin(), 1000);
    EXPECT_TRUE(Shown("WinMenu"));
    EXPECT_FALSE(Shown("ResetButton"));
    EXPECT_EQ(cloud->Count("ns_game_end_level level=1000"), 1u);
    StepSeconds(2.2f);
    EXPECT_EQ(TextOf("WinCoinText"), "0");
    EXPECT_EQ(TextOf("WinDamageText"), "0");
    EXPECT_EQ(TextOf("PlayerCoinText"), "1000");
}

TEST_F(RunScene, ViewButtonCyclesStoredViewsBeforeTheRigSwitches) {
    auto* selector = FindObject("CameraRig")->GetComponent<CameraStateSelector>();
    EXPECT_EQ(selector->CurrentState(), "Back");
    // Three presses make one full cycle from "Back" to "Back". The steps below rely on ending
    // there.
    for (const char* expected : {"Wide", "Front", "Back"}) {
        ASSERT_TRUE(Tap("CamButton"));
        EXPECT_EQ(PreferenceStore::GetString("SelectedCam"), expected);
        EXPECT_EQ(selector->CurrentState(), expected);
    }
    // An unknown stored view: the rig keeps its state, the next press stores and plays "Front".
    MyLevelManager::SetSelectedCam("Side");
    M().SetupVcam();
    EXPECT_EQ(selector->CurrentState(), "Back");
    // The rig is still on "Back", whose successor is "Wide". Getting "Front" therefore shows that
    // the next view is worked out from the stored name and not from the rig's state.
    M().OnChangeViewButton();
    EXPECT_EQ(selector->CurrentState(), "Front");

    ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));  // a reload starts on the last stored view
    Step();
    // Looked up again because the earlier selector pointer belonged to the scene that was just
    // replaced.
    EXPECT_EQ(FindObject("CameraRig")->GetComponent<CameraStateSelector>()->CurrentState(), "Front");
}

// The controller may play the stored view before the rig's selector is created (it comes
// earlier in a scene): the played view is kept, not replaced by the authored default.
TEST_F(RunScene, ViewPlayedBeforeTheSelectorIsCreatedIsKept) {
    struct Case {
        const char* played;
        const char* current;
    };
    // "Front" and "Wide" differ from the default, so keeping them proves something. With no view
    // played, or a name that is not in stateNames, the default "Back" must take over.
    const Case cases[] = {{"Front", "Front"}, {"Wide", "Wide"}, {nullptr, "Back"}, {"Side", "Back"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played ? c.played : "none");
        Object* rig = CreateObject("LateRig");
        // Made inactive before the component is added, so that the state lists, the default and
        // the early Play are all in place before the rig is activated.
        rig->SetActive(false);
        auto* selector = rig->AddComponent<CameraStateSelector>();
        selector->stateNames = {"Front", "Back", "Wide"};
        selector->stateCameras = {FindObject("vCamFront"), FindObject("vCamBack"), FindObject("vCamWide")};
        selector->defaultState = "Back";
        if (c.played) selector->Play(c.played);
        rig->SetActive(true);
        EXPECT_EQ(selector->CurrentState(), c.current);
        Destroy(rig);
        // Lets the destroyed rig go before the next case creates another with the same name.
        Step();
    }
}

TEST_F(RunScene, CamerasFollowTheRagdollAndTheBrainTakesTheLiveOne) {
    Object* body = &M().myRagdoll->mainRigidBody->GetObject();
    for (const char* name :
         {"vCamFront", "vCamBack", "vCamWide", "vCamStart", "vCamPose", "vCamPower", "vCamGoHip", "vCamGoFinish"}) {
        auto* vcam = FindObject(name)->GetComponent<VirtualCamera>();
        EXPECT_EQ(vcam->follow.Get(), body) << name;
        EXPECT_EQ(vcam->lookAt.Get(), body) << name;
    }
    CameraBrain* brain = CameraBrain::Main();
    ASSERT_NE(brain, nullptr);
    ASSERT_NE(brain->ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(brain->ActiveVirtualCamera()->GetObject().Name(), "vCamStart");  // the start menu's camera
    // A ragdoll change retargets the eight cameras and keeps the stored view; the pizza camera
    // keeps its authored targets.
    auto* pizza = FindObject("vCamGoPizza")->GetComponent<VirtualCamera>();
    Object* pizzaFollow = pizza->follow.Get();
    std::string view = FindObject("CameraRig")->GetComponent<CameraStateSelector>()->CurrentState();
    M().OnPoseNextButton();
    Object* next = &M().myRagdoll->mainRigidBody->GetObject();
    // Without a really different body, the retargeting checks below would pass even if nothing had
    // been retargeted.
    ASSERT_NE(next, body);
    for (const char* name :
         {"vCamFront", "vCamBack", "vCamWide", "vCamStart", "vCamPose", "vCamPower", "vCamGoHip", "vCamGoFinish"}) {
        auto* vcam = FindObject(name)->GetComponent<VirtualCamera>();
        EXPECT_EQ(vcam->follow.Get(), next) << name;
        EXPECT_EQ(vcam->lookAt.Get(), next) << name;
    }
    EXPECT_EQ(pizza->follow.Get(), pizzaFollow);
    EXPECT_EQ(FindObject("CameraRig")->GetComponent<CameraStateSelector>()->CurrentState(), view);
    body = next;
    Step();

    M().SetCurrentVcamOffset({1, 2, 3});
    EXPECT_EQ(brain->ActiveVirtualCamera()->followOffset, (Vec3{1, 2, 3}));
    // Taken before the step, so the check expects the body to stay within a millimetre or so of
    // its place during that frame.
    Vec3 expected = body->Position() + Vec3{1, 2, 3};
    Step();
    EXPECT_LT(Vec3::Distance(brain->GetObject().Position(), expected), 1e-3f);
}

TEST_F(RunScene, SoundSwitchSilencesEverySoundTheEngineLoopIncluded) {
    struct Case {
        const char* stored;  // nullptr: no key
        bool plays;
    };
    // Only a missing key or exactly 1 means on; 2 is silent, so the value is not read as "anything
    // but zero".
    const Case cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored) PreferenceStore::SetInt("SoundEnabled", std::stoi(c.stored));
        else PreferenceStore::DeleteKey("SoundEnabled");
        // Emptied for each case, so that the count covers just the four calls below.
        audio->played.clear();
        SoundManager::instance->PlayClickSound();
        SoundManager::instance->PlayWinSound();
        SoundManager::instance->PlayCountDownSound();
        SoundManager::instance->PlayBoneCrackSound();
        EXPECT_EQ(audio->played.size(), c.plays ? 4u : 0u);
    }
    PreferenceStore::SetInt("SoundEnabled", 0);
    audio->played.clear();
    M().myTruck->PlayEngineSound();
    EXPECT_TRUE(audio->played.empty());
    EXPECT_FALSE(M().myTruck->PlayingEngineSound());

    SoundManager::SetSoundEnabled(true);
    EXPECT_EQ(PreferenceStore::GetInt("SoundEnabled"), 1);
    auto* button = FindObject("SoundButton")->GetComponent<SoundButton>();
    button->OnClick();
    EXPECT_EQ(PreferenceStore::GetInt("SoundEnabled"), 0);
    EXPECT_FALSE(SoundManager::SoundEnabled());
}

TEST_F(RunScene, PressFeedbackNeverCompoundsAndClicks) {
    Object* start = FindObject("StartButton");
    Vec3 scale = start->LocalScale();
    auto* feedback = start->GetComponent<KovraButtonScale>();
    ASSERT_NE(feedback, nullptr);
    audio->played.clear();
    feedback->OnPointerDown({});
    feedback->OnPointerDown({});  // a second pointer before any release
    // The press scales from the resting size: a compounding second press would give 0.95 x 0.95 =
    // 0.9025.
    EXPECT_EQ(start->LocalScale(), scale * 0.95f);
    EXPECT_EQ(audio->played.size(), 2u);
    // One release restores the full size even after two presses.
    feedback->OnPointerUp({});
    EXPECT_EQ(start->LocalScale(), scale);
}

TEST_F(RunScene, SettingsPanelTogglesBackToItsFirstState) {
    auto* settings = FindObject("SettingButton")->GetComponent<SettingButton>();
    EXPECT_FALSE(Shown("SettingGroup"));
    EXPECT_TRUE(Shown("SettingButtonBackground"));
    settings->OnSettingButton();
    EXPECT_TRUE(Shown("SettingGroup"));
    EXPECT_TRUE(Shown("AndroidBackground"));
    EXPECT_FALSE(Shown("IosBackground"));
    EXPECT_FALSE(Shown("SettingButtonBackground"));
    settings->OnSettingButton();
    EXPECT_FALSE(Shown("SettingGroup"));
    EXPECT_TRUE(Shown("SettingButtonBackground"));
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(SettingButton::PrivacyPolicyUrl().rfind("https://", 0), 0u);
}

// The rating dialog never stacks on another popup: once a run makes it due, it waits for the
// trial offer to close, or for a held clock (a full-screen advert, the reload question) to run
// again, and then for a settled moment.
TEST_F(RunScene, TheRatingDialogWaitsItsTurn) {
    // Counts a request whichever of the two log lines it produces, so the test does not depend on
    // the review succeeding.
    auto asked = [&] { return LogCount("RequestReview fail") + LogCount("Review: "); };
    PreferenceStore::SetInt(InAppReviewManager::REVIEW_COUNTER_KEY, 100);
    PreferenceStore::Save();
    M().OnDamage(600);
    M().OnGameOver();
    FindObject("popupTrialPlay")->SetActive(true);
    StepSeconds(3);
    EXPECT_EQ(asked(), 0u);
    EXPECT_TRUE(MyLevelManager::ReviewWaiting());
    EXPECT_EQ(PreferenceStore::GetInt(InAppReviewManager::REVIEW_COUNTER_KEY, 0), 101) << "the run counts at once";
    FindObject("popupTrialPlay")->SetActive(false);
    // Half the settling time must not be enough; the full one added below brings the wait to one
    // and a half.
    StepSeconds(MyLevelManager::REVIEW_SETTLE_SECONDS / 2);
    EXPECT_EQ(asked(), 0u) << "not the very frame it closed";
    StepSeconds(MyLevelManager::REVIEW_SETTLE_SECONDS);
    EXPECT_EQ(asked(), 1u);
    EXPECT_FALSE(MyLevelManager::ReviewWaiting());

    // Due again, and the scene reloads into an advert that holds the clock: the new scene asks
    // once the advert has gone.
    M().OnGameOver();
    ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
    // Frames still pass while the clock is held, so the three seconds below show that stepping
    // alone does not release the dialog.
    Time::SetTimeScale(0);
    StepSeconds(3);
    EXPECT_EQ(asked(), 1u);
    Time::SetTimeScale(1);
    StepSeconds(2 * MyLevelManager::REVIEW_SETTLE_SECONDS);
    EXPECT_EQ(asked(), 2u);
}

}  // namespace
}  // namespace kovra::test
