// The controller's trial-play offer and tutorial hint. The cameras live in
// MyLevelManagerCamera.cpp, damage and the end of the run in MyLevelManagerScoring.cpp.
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraSDK/AdsManager/AdsManager.h"

namespace kovra {

// ---- trial play offer ----

int MyLevelManager::TrialPlayChance(int playCount) {
    switch (playCount) {
        case 1: return 0;
        case 3:
        case 6: return 100;
        default: return 33;
    }
}

namespace {
// The templates of a list whose numbers are not in `owned`, in list order.
template <class T, class Number>
std::vector<const T*> Locked(const std::vector<TemplateRef>& list, const std::vector<int>& owned, Number numberOf) {
    std::vector<const T*> locked;
    for (const TemplateRef& t : list)
        if (const T* item = t.GetComponent<T>(); item && !MyShopManager::Contains(owned, numberOf(*item)))
            locked.push_back(item);
    return locked;
}

template <class T>
const T* Pick(const std::vector<const T*>& items) {
    return items[static_cast<size_t>(Random::Range(0, static_cast<int>(items.size())))];
}
}  // namespace

void MyLevelManager::CheckAndShowTrialPlay() {
    int chance = TrialPlayChance(MyShopManager::PlayCount());
    // Drawn for every chance: 0 never offers, 100 always passes.
    if (Random::Range(0, 100) >= chance) return;
    if (!AdsManager::Instance()->IsRewardedAdReady()) return;
    auto vehicleNo = [](const TruckAndRagdoll& t) { return t.vehcileNo; };
    auto levelNo = [](const Level& l) { return l.levelNo; };
    std::vector<const TruckAndRagdoll*> vehicles =
        Locked<TruckAndRagdoll>(truckAndRagdollPrefabList, MyShopManager::UnlockedVehciles(), vehicleNo);
    if (vehicles.empty()) return;
    std::vector<const Level*> levels = Locked<Level>(levelPrefabList, MyShopManager::UnlockedLevels(), levelNo);
    const TruckAndRagdoll* vehicle = Pick(vehicles);
    // Every level owned: any level will do, owned ones included.
    if (levels.empty()) levels = Locked<Level>(levelPrefabList, {}, levelNo);
    if (levels.empty()) return;  // no level templates at all
    const Level* level = Pick(levels);
    if (Text* name = trialPlayVechileName.Get()) name->text = vehicle->vechileName;
    if (Image* image = trialPlayVechileImage.Get()) image->picture = vehicle->thumbnail;
    MyShopManager::SetTrialPlayVechile(vehicle->vehcileNo);
    MyShopManager::SetTrialPlayLevel(level->levelNo);
    SetShown(popupTrialPlay, true);
}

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
