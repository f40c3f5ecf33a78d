// Least versions of the controller's cameras, scoring, trial offer and tutorial: enough for a
// run to walk its states and pay its coins. The camera rig, the animated counters, the trial
// offer's draw and the rating prompt replace the marked parts when they arrive.
#include <cmath>
#include <climits>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

namespace {
void ShowText(const ObjectRef& object, int value) {
    if (Object* o = object.Get())
        if (Text* text = o->GetComponent<Text>()) text->text = std::to_string(value);
}
}  // namespace

// ---- cameras ----

// The rig is not wired yet: the targets stay as authored and only the stored view is kept.
void MyLevelManager::SetupVcam() {}

void MyLevelManager::SetCurrentVcamOffset(Vec3) {}

std::string MyLevelManager::GetNextCam() {
    std::string cam = SelectedCam();
    if (cam == "Front") return "Back";
    if (cam == "Back") return "Wide";
    return "Front";  // "Wide" and any unknown text
}

void MyLevelManager::OnChangeViewButton() {
    std::string cam = GetNextCam();
    Log::Info("OnChangeViewButton cam=" + cam);
    SetSelectedCam(cam);
}

// ---- damage and end of run ----

void MyLevelManager::OnDamage(float damage) {
    // Halves to the even neighbour (the default rounding mode); the total stops at the int limit.
    double rounded = std::nearbyint(static_cast<double>(damage));
    if (!(rounded > 0)) return;  // negative, zero and NaN add nothing
    int add = rounded >= INT_MAX ? INT_MAX : static_cast<int>(rounded);
    damageCount = MyShopManager::SaturatingAdd(damageCount, add);
}

int MyLevelManager::getCoinByDamage(int damage) {
    if (damage <= 10) return 0;
    if (damage <= 30) return 100;
    if (damage <= 100) return 200;
    if (damage <= 300) return 300;
    if (damage <= 500) return 400;
    if (damage <= 1000) return 500;
    if (damage <= 2000) return 2000;
    if (damage <= 3000) return 5000;
    return 10000;
}

void MyLevelManager::OnGameOver() {
    currentState = State::FINISH;
    MyShopManager::SetIsTrailPlay(false);
    SetShown(GameMenu, false);
    coin = getCoinByDamage(damageCount);
    SetShown(CamButton, false);
    SetShown(ResetButton, false);
    SetShown(WinMenu, true);
    int balance = MyShopManager::AddPlayerCoin(coin);
    // Final values at once until the animated counters arrive.
    if (Text* text = PlayerCoinText.Get()) text->text = std::to_string(balance);
    ShowText(WinCoinText, coin);
    ShowText(WinDamageText, damageCount);
    SetShown(WinContinueButton, false);
    SetShown(WinRewardCoinButton, true);
    SetShown(WinSkipButton, true);
    if (SoundManager::instance) SoundManager::instance->PlayWinSound();
    if (MyTruck* truck = myTruck.Get()) truck->StopEngineSound();
    CheckAndShowTrialPlay();
    StatManager::Instance()->LogFinishLevel(LevelNoText(), MyShopManager::PlayCount(), false);
}

void MyLevelManager::OnWinRewardCoins() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads->IsRewardedAdReady()) {
        SetShown(popupVideoNotReady, true);
        return;
    }
    ObjectRef self = GetObject().Ref();
    ads->setVideoRewardedListener([self] {
        if (Object* o = self.Get())
            if (auto* manager = o->GetComponent<MyLevelManager>()) manager->OnWinRewardCoinsEarned();
    });
    ads->ShowRewardedAd(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
    StatManager::Instance()->LogSimpleEvent(StatManagerConstants::EVENT_NS_AD_SHOW_REWARDED);
}

void MyLevelManager::OnWinRewardCoinsEarned() {
    int balance = MyShopManager::AddPlayerCoin(MyShopManager::SaturatingAdd(coin, coin));
    if (Text* text = PlayerCoinText.Get()) text->text = std::to_string(balance);
    ShowText(WinCoinText, MyShopManager::SaturatingAdd(coin, MyShopManager::SaturatingAdd(coin, coin)));
    SetShown(WinContinueButton, true);
    SetShown(WinRewardCoinButton, false);
    SetShown(WinSkipButton, false);
    StatManager::Instance()->LogSimpleEvent(StatManagerConstants::EVENT_NS_AD_EARN_REWARDED);
}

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
