// The controller's trial-play offer and tutorial hint. The cameras live in
// MyLevelManagerCamera.cpp, damage and the end of the run in MyLevelManagerScoring.cpp.
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraSDK/AdsManager/AdsManager.h"

namespace kovra {

// ---- trial play offer ----

// No offer is drawn yet; the popup stays hidden.
void MyLevelManager::CheckAndShowTrialPlay() {}

void MyLevelManager::OnTrialPlayOkButton() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads->IsRewardedAdReady()) return;
    ObjectRef self = GetObject().Ref();
    ads->setVideoRewardedListener([self] {
        if (Object* o = self.Get())
            if (auto* manager = o->GetComponent<MyLevelManager>()) manager->TrailPlayRewarded();
    });
    ads->ShowRewardedAd(REWARD_LOCATION_TRIAL_PLAY);
}

void MyLevelManager::TrailPlayRewarded() {
    MyShopManager::SetIsTrailPlay(true);
    ReloadWithInterstitial();
}

void MyLevelManager::OnTrialPlaySkipButton() {
    MyShopManager::SetIsTrailPlay(false);
    ReloadWithInterstitial();
}

// ---- tutorial ----

void MyLevelManager::OnTutorialTrigger(TutorialTrigger::Action action) {
    if (action != TutorialTrigger::Action::JUMP || IsTutorialFinished()) return;
    // Time stops only while the jump button can answer the hint: during the drive, with the
    // rider still held on the truck. A rider already thrown (even in this frame) or a zone met
    // outside the drive would leave time stopped with no button to go on; the hint then waits
    // for a later run.
    MyRagdoll* ragdoll = myRagdoll.Get();
    if (currentState != State::GO || !ragdoll || !ragdoll->IsHeldByJoints()) return;
    Time::SetTimeScale(0);
    currentTutorialAction = TutorialTrigger::Action::JUMP;
    SetShown(TutorialMenu, true);
    SetShown(TutorialBackground, true);
    SetShown(TutorialHandHolder, true);
    // Stored before the player reacts, so closing the game here does not bring the hint back.
    SetIsTutorialFinished(true);
}

void MyLevelManager::OnTutorialAction(TutorialTrigger::Action action) {
    if (action != TutorialTrigger::Action::JUMP) return;
    Time::SetTimeScale(1);
    currentTutorialAction = TutorialTrigger::Action::NIL;
    SetShown(TutorialBackground, false);
    SetShown(TutorialHandHolder, false);
    SetShown(TutorialMenu, false);
}

}  // namespace kovra
