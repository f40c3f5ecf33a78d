// The one controller of the level scene: builds the selected level and vehicle, walks a run
// through its states (start, pose, power, go, finish), shows the menus of each state, and is the
// object every actor of the run reports to (damage, death watch, tutorial zones). One run is one
// load of the scene; only PreferenceStore survives a reload. The controller is split by subject:
// MyLevelManager.cpp (life cycle, states, buttons), MyLevelManagerAssembly.cpp (level and vehicle
// assembly), MyLevelManagerCamera.cpp (cameras), MyLevelManagerScoring.cpp (damage, end of run),
// MyLevelManagerTrialAndTutorial.cpp (trial offer, tutorial). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "KovraGame/Scripts/ImpactCounter.h"
#include "KovraGame/Scripts/RunSummary.h"
#include "KovraGame/Scripts/TutorialTrigger.h"
#include "platform/engine.h"

namespace kovra {

class CountDownController;
class Level;
class MyRagdoll;
class MyShopManager;
class MyTruck;
class TruckAndRagdoll;

class MyLevelManager : public Component, public ImpactListener {
public:
    enum class State { START = 0, ANGEL = 1, POSE = 2, POWER = 3, GO = 4, FINISH = 5 };

    static inline MyLevelManager* instance = nullptr;  // the scene's controller, set when created

    static constexpr int TARGET_FRAME_RATE = 60;
    static constexpr int DEBUG_COIN_AMOUNT = 100;
    static constexpr const char* REWARD_LOCATION_TRIAL_PLAY = "TrialPlay";

    // ---- authored ----
    std::vector<TemplateRef> levelPrefabList;            // templates with a Level at the root
    std::vector<TemplateRef> truckAndRagdollPrefabList;  // templates with a TruckAndRagdoll at the root

    State currentState = State::START;

    ObjectRef StartMenu;
    ObjectRef GameMenu;
    ObjectRef AngelMenu;
    ObjectRef PoseMenu;
    ObjectRef PowerMenu;
    ObjectRef TutorialMenu;
    ObjectRef popupVideoNotReady;
    ObjectRef WinMenu;
    ObjectRef WinDamageText;  // carries a Text (and later an animated counter)
    ObjectRef WinCoinText;
    ObjectRef WinRewardCoinButton;
    ObjectRef WinContinueButton;
    ObjectRef WinSkipButton;
    ObjectRef TutorialBackground;
    ObjectRef TutorialHandHolder;
    ObjectRef JumpButton;
    Ref<Text> DamageText;
    Ref<CountDownController> countDownController;
    ObjectRef vcamAnimator;           // the camera rig's animation controller (plays a view by name)
    ObjectRef powerSliderController;  // carries the SliderController
    Ref<Text> PlayerCoinText;         // with an animated counter on the same object
    ObjectRef CamButton;
    ObjectRef ResetButton;
    ObjectRef popupTrialPlay;
    Ref<Text> trialPlayVechileName;
    Ref<Image> trialPlayVechileImage;
    ObjectRef TrialPlayBadge;  // optional: shown while the scene is a trial play; its Text says what is tried
    ObjectRef vCamFront;
    ObjectRef vCamBack;
    ObjectRef vCamWide;
    ObjectRef vCamStart;
    ObjectRef vCamPose;
    ObjectRef vCamPower;
    ObjectRef vCamGoHip;
    ObjectRef vCamGoPizza;
    ObjectRef vCamGoFinish;

    // ---- run state, public for the actors ----
    Ref<MyTruck> myTruck;      // set by the assembly
    Ref<MyRagdoll> myRagdoll;  // set by the assembly
    float startTime = 0;       // game clock at creation, and again when GO began

    Ref<MyShopManager> shopManager;  // authored: the shop panel and profile
    ObjectRef LevelHolder;           // authored: parent of the level instance
    Ref<Level> currentLevelObject;   // the live level instance

    // ---- stored values owned by the controller (saved at once on every write) ----
    static std::string SelectedCam();  // "SelectedCam", default "Back"
    static void SetSelectedCam(const std::string& cam);
    static bool IsTutorialFinished();  // "IsTutorialFinished", true only for a stored 1
    static void SetIsTutorialFinished(bool finished);
    static bool ShowShop();  // "ShowShop", default 1, true only for a stored 1
    static void SetShowShop(bool show);

    // ---- life cycle and run (MyLevelManager.cpp) ----
    void initData();
    // The HUD's coin counter shows the stored balance (scene start, and after the shop spent some).
    void ShowPlayerCoin();
    void UpdateGUI();
    void OnStartPlayButton();
    void OnPoseNextButton();
    void OnChangeAngleButton();
    void OnPoseOkButton();
    void OnAngelOkButton();
    void OnPowerGoButton();
    void OnGameJumpButton();
    void OnGameDropButton() {}
    void OnFinishRetryButton();
    void OnReloadButton();
    void OnDebugAddCoin();
    void OnWaitDead();
    void OnReturnAlive();
    // Game seconds since the run's start (creation, then GO): the one clock the truck's fuel, the
    // ragdoll's start delay and the bones' impact rule read.
    float GetPlayedSec() const;
    // Sets `velocity` on the body of root and of every descendant, depth first.
    static void SetChildRigidBodyVelocity(Object* root, Vec3 velocity);

    // ---- level and vehicle assembly (MyLevelManagerAssembly.cpp) ----
    void GenerateLevel();
    void SetLevelObjectKinectic(bool isKinetic);
    void PutTruckAndRagdoll();
    void SetupTruckAndRagdoll();
    const TemplateRef* getLevelByLevelNo(int levelNo) const;
    const TemplateRef* getTruckAndRagdollByNo(int vehcileNo) const;

    // ---- cameras (MyLevelManagerCamera.cpp) ----
    void SetupVcam();
    void SetCurrentVcamOffset(Vec3 offset);
    void OnChangeViewButton();
    static std::string GetNextCam();

    // ---- damage and end of run (MyLevelManagerScoring.cpp) ----
    // Adds an impulse's damage (as the impact counter rounds it) to the run's total.
    void OnDamage(float damage);
    // The scene's impact counter: the ragdoll's bones report here; this controller scores first.
    ImpactCounter& Impacts() { return impacts_; }
    void OnImpact(const Impact& impact) override;
    // A counted bone impact and a barrel set off during the drive, for the run's figures.
    void OnBoneHit(const std::string& boneName);
    void OnBlast();
    void OnGameOver();
    static int getCoinByDamage(int damage);
    void OnWinRewardCoins();
    // The end of a run counts toward the rating dialog; once it is due, the ask waits until no popup (the trial offer,
    // the video-not-ready note) and no full-screen advert or question holding the clock has been
    // up for REVIEW_SETTLE_SECONDS, so the dialog never stacks on one (an advert asked for by a
    // reload opens a moment later). A wait outlives the scene: the next one asks when free.
    static constexpr float REVIEW_SETTLE_SECONDS = 0.5f;
    static bool ReviewWaiting() { return reviewWaiting_; }
    void OnWinRewardCoinsEarned();
    // Closes popupVideoNotReady (the popup's own button).
    void OnPopupVideoNotReadyOk() { SetShown(popupVideoNotReady, false); }

    // ---- trial play offer (MyLevelManagerTrialAndTutorial.cpp) ----
    void CheckAndShowTrialPlay();
    static int TrialPlayChance(int playCount);  // percent, by the stored play count
    void OnTrialPlayOkButton();
    void TrailPlayRewarded();
    void OnTrialPlaySkipButton();

    // ---- tutorial (MyLevelManagerTrialAndTutorial.cpp) ----
    void OnTutorialTrigger(TutorialTrigger::Action action);
    void OnTutorialAction(TutorialTrigger::Action action);

    // Read-only views for the HUD and tests.
    int DamageCount() const { return damageCount; }
    int Coin() const { return coin; }
    TutorialTrigger::Action CurrentTutorialAction() const { return currentTutorialAction; }
    Object* CurrentTruckAndRagdoll() const { return currentTruckAndRagdoll.Get(); }

    static void DeclareHandlers(HandlerList<MyLevelManager>& h);
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override {
        UpdateGUI();
        AskForReviewWhenFree();
    }
    void OnPhysicsStep() override;  // follows the drive for the run's summary
    // The run's figures so far (damage, coins and seconds as of now while driving); final once
    // the run has ended. Logged as "Run summary: ..." at the end of the run.
    RunSummary Summary() const;
    void OnDestroyed() override;

private:
    static void SetShown(const ObjectRef& object, bool shown);
    Vec3 RiderPosition() const;  // of the rider's main body
    // Reloads the active scene by name and asks for the "level" interstitial.
    void ReloadWithInterstitial();
    std::string LevelNoText() const;

    void AddDamage(int damage);  // the total stops at the int limit

    ImpactCounter impacts_;
    void AskForReviewWhenFree();
    bool PopupShown() const;

    static inline bool reviewWaiting_ = false;  // a process-wide fact, not a stored one
    float reviewFreeFor_ = 0;                   // unscaled seconds without a popup

    RunSummary summary_;
    int coin = 0;
    int damageCount = 0;
    ObjectRef currentTruckAndRagdoll;
    TutorialTrigger::Action currentTutorialAction = TutorialTrigger::Action::NIL;
};

}  // namespace kovra
