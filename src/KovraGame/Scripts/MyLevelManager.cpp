/*
 * Takes one run from scene load to the moment the truck is let go, and gathers its figures while
 * it drives. Creation resets the counters and builds level and vehicle with every body frozen; the
 * first frame then sets which menus are visible. From there the button handlers move currentState
 * forward, each swapping its own menu for the next, until the power step scales the truck's limits
 * by the slider and unfreezes the bodies. Reports from bones, barrels and physics steps count only
 * while the state is GO. Objects are looked up through their references at each use, and a missing
 * one skips its step.
 */
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraSDK/Utils/StoredFlag.h"

#include "KovraGame/Scripts/CountDownController.h"
#include "KovraGame/Scripts/ImpactFeedback.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/SliderController.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "platform/physics.h"

namespace kovra {

// ---- stored values ----

std::string MyLevelManager::SelectedCam() { return PreferenceStore::GetString("SelectedCam", "Back"); }
void MyLevelManager::SetSelectedCam(const std::string& cam) {
    PreferenceStore::SetString("SelectedCam", cam);
    PreferenceStore::Save();
}
namespace {
// Made once: the drive asks at every tutorial zone, and a key this long would allocate each time.
const std::string& TutorialFinishedKey() {
    static const std::string key = "IsTutorialFinished";
    return key;
}
}  // namespace

// With nothing stored this reads false, so the first JUMP zone shows the hint; OnTutorialTrigger
// then stores true at once.
bool MyLevelManager::IsTutorialFinished() { return StoredFlag::Get(TutorialFinishedKey(), false); }
void MyLevelManager::SetIsTutorialFinished(bool finished) { StoredFlag::Set(TutorialFinishedKey(), finished); }
bool MyLevelManager::ShowShop() { return StoredFlag::Get("ShowShop", true); }
void MyLevelManager::SetShowShop(bool show) { StoredFlag::Set("ShowShop", show); }

// ---- fields and handlers ----

void MyLevelManager::VisitFields(FieldVisitor& v) {
    // The strings are the names the visitor knows the fields by, odd spellings included, so
    // renaming a member must not change its string. Run state such as myTruck, myRagdoll and
    // currentLevelObject is left out because the assembly fills it in on every build.
    v.Field("levelPrefabList", levelPrefabList);
    v.Field("truckAndRagdollPrefabList", truckAndRagdollPrefabList);
    v.Field("StartMenu", StartMenu);
    v.Field("GameMenu", GameMenu);
    v.Field("AngelMenu", AngelMenu);
    v.Field("PoseMenu", PoseMenu);
    v.Field("PowerMenu", PowerMenu);
    v.Field("TutorialMenu", TutorialMenu);
    v.Field("popupVideoNotReady", popupVideoNotReady);
    v.Field("WinMenu", WinMenu);
    v.Field("WinDamageText", WinDamageText);
    v.Field("WinCoinText", WinCoinText);
    v.Field("WinRewardCoinButton", WinRewardCoinButton);
    v.Field("WinContinueButton", WinContinueButton);
    v.Field("WinSkipButton", WinSkipButton);
    v.Field("TutorialBackground", TutorialBackground);
    v.Field("TutorialHandHolder", TutorialHandHolder);
    v.Field("JumpButton", JumpButton);
    v.Field("DamageText", DamageText);
    v.Field("countDownController", countDownController);
    v.Field("vcamAnimator", vcamAnimator);
    v.Field("powerSliderController", powerSliderController);
    v.Field("PlayerCoinText", PlayerCoinText);
    v.Field("CamButton", CamButton);
    v.Field("ResetButton", ResetButton);
    v.Field("popupTrialPlay", popupTrialPlay);
    v.Field("trialPlayVechileName", trialPlayVechileName);
    v.Field("TrialPlayBadge", TrialPlayBadge);
    v.Field("trialPlayVechileImage", trialPlayVechileImage);
    v.Field("vCamFront", vCamFront);
    v.Field("vCamBack", vCamBack);
    v.Field("vCamWide", vCamWide);
    v.Field("vCamStart", vCamStart);
    v.Field("vCamPose", vCamPose);
    v.Field("vCamPower", vCamPower);
    v.Field("vCamGoHip", vCamGoHip);
    v.Field("vCamGoPizza", vCamGoPizza);
    v.Field("vCamGoFinish", vCamGoFinish);
    v.Field("shopManager", shopManager);
    v.Field("LevelHolder", LevelHolder);
}

void MyLevelManager::DeclareHandlers(HandlerList<MyLevelManager>& h) {
    // Names are plain text here, so the compiler cannot notice a mismatch with whatever asks for a
    // handler by name. OnWinRewardCoinsEarned and TrailPlayRewarded are absent because the
    // rewarded advert's callback calls them directly.
    h.Add<&MyLevelManager::OnStartPlayButton>("OnStartPlayButton");
    h.Add<&MyLevelManager::OnPoseNextButton>("OnPoseNextButton");
    h.Add<&MyLevelManager::OnChangeAngleButton>("OnChangeAngleButton");
    h.Add<&MyLevelManager::OnPoseOkButton>("OnPoseOkButton");
    h.Add<&MyLevelManager::OnAngelOkButton>("OnAngelOkButton");
    h.Add<&MyLevelManager::OnPowerGoButton>("OnPowerGoButton");
    h.Add<&MyLevelManager::OnGameJumpButton>("OnGameJumpButton");
    h.Add<&MyLevelManager::OnGameDropButton>("OnGameDropButton");
    h.Add<&MyLevelManager::OnFinishRetryButton>("OnFinishRetryButton");
    h.Add<&MyLevelManager::OnReloadButton>("OnReloadButton");
    h.Add<&MyLevelManager::OnDebugAddCoin>("OnDebugAddCoin");
    h.Add<&MyLevelManager::OnChangeViewButton>("OnChangeViewButton");
    h.Add<&MyLevelManager::OnWinRewardCoins>("OnWinRewardCoins");
    h.Add<&MyLevelManager::OnPopupVideoNotReadyOk>("OnPopupVideoNotReadyOk");
    h.Add<&MyLevelManager::OnTrialPlayOkButton>("OnTrialPlayOkButton");
    h.Add<&MyLevelManager::OnTrialPlaySkipButton>("OnTrialPlaySkipButton");
}

// ---- life cycle ----

void MyLevelManager::OnCreated() {
    // Set before GenerateLevel, so that anything built there can already find the controller
    // through it.
    instance = this;
    impacts_.Listen(ImpactCounter::SCORING, this, this);
    Time::SetTargetFrameRate(TARGET_FRAME_RATE);
    initData();
    GenerateLevel();
}

void MyLevelManager::OnDestroyed() {
    // A reload may create the next scene's controller before this one goes. The pointer then
    // belongs to the newcomer, and clearing it unasked would leave the new scene without a
    // controller.
    if (instance == this) instance = nullptr;
}

void MyLevelManager::initData() {
    damageCount = 0;
    ShowPlayerCoin();
    currentState = State::START;
    startTime = Time::Now();
    currentTutorialAction = TutorialTrigger::Action::NIL;
}

void MyLevelManager::ShowPlayerCoin() {
    if (Text* text = PlayerCoinText.Get()) text->text = std::to_string(MyShopManager::PlayerCoin());
}

void MyLevelManager::OnFirstFrame() {
    SetShown(StartMenu, true);
    SetShown(PoseMenu, false);
    SetShown(AngelMenu, false);
    SetShown(PowerMenu, false);
    SetShown(GameMenu, false);
    SetShown(WinMenu, false);
    if (MyShopManager* shop = shopManager.Get()) shop->GetObject().SetActive(false);
    SetShown(CamButton, true);
    SetShown(ResetButton, true);
    SetShown(TutorialMenu, false);
    SetShown(TutorialBackground, false);
    SetShown(TutorialHandHolder, false);
    SetShown(popupTrialPlay, false);
    // Puts the run's own damage count in place of the authored text before the first regular frame
    // update.
    UpdateGUI();
    AdsManager::Instance()->ShowBannerAd();
}

void MyLevelManager::UpdateGUI() {
    // Rewritten every frame; the text only reallocates when the number grows a digit.
    if (Text* text = DamageText.Get()) text->text = std::to_string(damageCount);
    // Polled rather than tied to the jump, so the button also goes when the rider is thrown off
    // without pressing it.
    if (currentState == State::GO) {
        MyRagdoll* ragdoll = myRagdoll.Get();
        if (ragdoll && !ragdoll->isAttachedToTruck()) SetShown(JumpButton, false);
    }
}

// ---- run buttons ----

void MyLevelManager::OnStartPlayButton() {
    SetShown(StartMenu, false);
    SetShown(PoseMenu, true);
    currentState = State::POSE;
    // Stored before the log, so the event carries the run it starts.
    int playCount = MyShopManager::IncreasePlayCount();
    StatManager::Instance()->LogSelectLevel(LevelNoText(), playCount);
}

void MyLevelManager::OnPoseNextButton() {
    // The order matters: SetupTruckAndRagdoll asks the truck for its current ragdoll again, stores
    // it in myRagdoll and freezes it, and SetupVcam must run after that to work with the new rider
    // instead of the previous one.
    if (MyTruck* truck = myTruck.Get()) truck->NextRagdoll();
    SetupTruckAndRagdoll();
    SetupVcam();
}

void MyLevelManager::OnChangeAngleButton() {
    // Only the holder changes. PutTruckAndRagdoll moves the existing vehicle under it with zero
    // local offset, so myTruck and myRagdoll stay valid and need no new setup.
    if (Level* level = currentLevelObject.Get()) level->NextTruckAndRagdollHoder();
    PutTruckAndRagdoll();
    SetupVcam();
}

void MyLevelManager::OnPoseOkButton() {
    SetShown(PoseMenu, false);
    SetShown(PowerMenu, true);
    if (Object* o = powerSliderController.Get())
        if (auto* slider = o->GetComponent<SliderController>()) slider->StartMove();
    currentState = State::POWER;
}

void MyLevelManager::OnAngelOkButton() {
    SetShown(AngelMenu, false);
    SetShown(PowerMenu, true);
    if (Object* o = powerSliderController.Get())
        if (auto* slider = o->GetComponent<SliderController>()) slider->StartMove();
    currentState = State::POWER;
}

void MyLevelManager::OnPowerGoButton() {
    SliderController* slider = nullptr;
    if (Object* o = powerSliderController.Get()) slider = o->GetComponent<SliderController>();
    float v = 0;
    if (slider) {
        // Stopped before it is read, so the launch uses the value the slider came to rest on.
        slider->StopMove();
        v = slider->GetSliderValue();
    }
    Log::Info("slider value=" + FormatFloat(v));
    SetShown(PowerMenu, false);
    MyTruck* truck = myTruck.Get();
    // The slider value is a plain factor on both limits: at 0.5 a max_speed of 20 becomes 10.
    // Without a slider v stays 0, and so do both limits.
    if (truck) truck->SetSpeedAcceleration(truck->max_speed * v, truck->max_acceleration * v);
    SetShown(GameMenu, true);
    // Released in this order so that nothing the truck rests on is still frozen when it moves.
    SetLevelObjectKinectic(false);
    if (MyRagdoll* ragdoll = myRagdoll.Get()) ragdoll->SetKinematicRecursive(&ragdoll->GetObject(), false);
    if (truck) truck->SetKinematic(false);
    // Restarts the clock behind GetPlayedSec, so time spent in the menus is not counted: created
    // at 10 s and launched at 25 s, the run reads 7 s at 32 s.
    startTime = Time::Now();
    currentState = State::GO;
    if (truck) truck->PlayEngineSound();
    const Object* built = currentTruckAndRagdoll.Get();
    const TruckAndRagdoll* vehicle = built ? built->GetComponent<TruckAndRagdoll>() : nullptr;
    const Level* level = currentLevelObject.Get();
    // A missing level or vehicle is recorded as number 1, the same number GenerateLevel falls back
    // to.
    summary_.Begin(level ? level->levelNo : 1, vehicle ? vehicle->vehcileNo : 1, v,
                   truck ? truck->GetObject().Position() : Vec3{}, RiderPosition());
}

Vec3 MyLevelManager::RiderPosition() const {
    const MyRagdoll* ragdoll = myRagdoll.Get();
    const RigidBody* body = ragdoll ? ragdoll->MainBody() : nullptr;
    return body ? body->GetObject().Position() : Vec3{};
}

void MyLevelManager::OnBoneHit(const std::string& boneName) {
    if (currentState != State::GO) return;
    // A head hit raises both counters: three hits with one on the head give hits 3 and headHits 1.
    ++summary_.hits;
    if (ImpactFeedback::PartOfBone(boneName) == ImpactFeedback::HEAD) ++summary_.headHits;
}

void MyLevelManager::OnBlast() {
    if (currentState == State::GO) ++summary_.blasts;
}

void MyLevelManager::OnPhysicsStep() {
    // Sampling on the physics step keeps the tracked path independent of the frame rate. Positions
    // before the launch and after the end stay out of it.
    if (currentState != State::GO) return;
    if (const MyTruck* truck = myTruck.Get()) summary_.Track(truck->GetObject().Position(), RiderPosition());
}

RunSummary MyLevelManager::Summary() const {
    RunSummary s = summary_;
    // While driving, the live figures are laid over a copy and summary_ itself stays untouched: a
    // damage of 250 reports 300 coins, though none are paid yet. In any other state the stored
    // figures are returned as they are.
    if (currentState == State::GO) {
        s.damage = damageCount;
        s.coins = getCoinByDamage(damageCount);
        s.seconds = GetPlayedSec();
    }
    return s;
}

void MyLevelManager::OnGameJumpButton() {
    // Must come before the jump: the tutorial zone set the time scale to 0, and OnTutorialAction
    // sets it back to 1, so the rider jumps in a running game.
    if (currentTutorialAction == TutorialTrigger::Action::JUMP) OnTutorialAction(TutorialTrigger::Action::JUMP);
    if (MyRagdoll* ragdoll = myRagdoll.Get()) {
        // A negative jumpSeconds means no jump has been noted, so only the first one is timed. The
        // check stands before JumpRagdoll because it needs to know whether the rider was still on
        // the truck when the button was pressed.
        if (currentState == State::GO && summary_.jumpSeconds < 0 && ragdoll->isAttachedToTruck())
            summary_.jumpSeconds = GetPlayedSec();
        ragdoll->JumpRagdoll();
    }
    if (MyTruck* truck = myTruck.Get()) truck->StopEngineSound();
}

void MyLevelManager::OnFinishRetryButton() { ReloadWithInterstitial(); }

// Logs the finish itself, since a run given up midway never reaches OnGameOver, which writes that
// event for a completed run. OnFinishRetryButton therefore reloads without logging.
void MyLevelManager::OnReloadButton() {
    Scenes::Load(Scenes::ActiveName());
    StatManager::Instance()->LogFinishLevel(LevelNoText(), MyShopManager::PlayCount(), false);
    AdsManager::Instance()->ShowInterstitial(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
}

void MyLevelManager::OnDebugAddCoin() {
    MyShopManager::AddPlayerCoin(DEBUG_COIN_AMOUNT);
    if (MyShopManager* shop = shopManager.Get()) shop->UpdateGUI();
}

void MyLevelManager::OnWaitDead() {
    if (currentState != State::GO) return;  // a finished run plays no countdown
    CountDownController* countDown = countDownController.Get();
    // Repeated calls while a countdown runs are ignored, so it is not started over each time.
    if (countDown && !countDown->isRunning) countDown->StartCountDown();
}

void MyLevelManager::OnReturnAlive() {
    // Clearing the flag also lets the next OnWaitDead start a fresh countdown.
    if (CountDownController* countDown = countDownController.Get()) countDown->isRunning = false;
}

float MyLevelManager::GetPlayedSec() const { return Time::Now() - startTime; }

void MyLevelManager::SetChildRigidBodyVelocity(Object* root, Vec3 velocity) {
    // Replaces each body's velocity rather than adding to it. Objects without a body are passed
    // through, so bodies deeper down are still reached.
    if (!root) return;
    if (RigidBody* body = root->GetComponent<RigidBody>()) body->SetVelocity(velocity);
    for (Object* child : root->Children()) SetChildRigidBodyVelocity(child, velocity);
}

// ---- helpers ----

void MyLevelManager::SetShown(const ObjectRef& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

void MyLevelManager::ReloadWithInterstitial() {
    // The rebuilt scene reads the stored profile, so a caller must write its changes first, as
    // TrailPlayRewarded does with the trial flag.
    Scenes::Load(Scenes::ActiveName());
    AdsManager::Instance()->ShowInterstitial(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
}

std::string MyLevelManager::LevelNoText() const {
    // The reference is empty when GenerateLevel found nothing to build; the log then names level
    // 1.
    const Level* level = currentLevelObject.Get();
    return std::to_string(level ? level->levelNo : 1);
}

}  // namespace kovra
