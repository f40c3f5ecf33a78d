// The controller's damage and end of run: the damage total (impacts from the counter), paying the
// run's coins by the coin table before any video, the result menu with its rolling counters, and
// the reward video that pays twice the coins again. Totals stop at the int limits instead of wrapping.
#include "KovraGame/Scripts/CoinTable.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MissionBoard.h"
#include "KovraGame/Scripts/MissionProgress.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/RunningNumber.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/RateUsManager/InAppReviewManager.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

namespace {
constexpr float COUNTER_SECONDS = 2;

void RunCounter(Object* object, int from, int to) {
    if (!object) return;
    if (auto* counter = object->GetComponent<RunningNumber>()) {
        counter->startRun(from, to, COUNTER_SECONDS);
    } else if (Text* text = object->GetComponent<Text>()) {
        text->text = std::to_string(to);  // a text without a counter shows the end value at once
    }
}

Object* ObjectOf(const Ref<Text>& text) { return text ? &text->GetObject() : nullptr; }
}  // namespace

void MyLevelManager::OnDamage(float damage) { AddDamage(ImpactCounter::DamageOf(damage)); }

void MyLevelManager::OnImpact(const Impact& impact) {
    AddDamage(impact.damage);
    if (impact.bone) OnBoneHit(impact.bone->Name());
}

void MyLevelManager::AddDamage(int damage) { damageCount = MyShopManager::SaturatingAdd(damageCount, damage); }

int MyLevelManager::getCoinByDamage(int damage) { return CoinsForDamage(damage); }

void MyLevelManager::OnGameOver() {
    currentState = State::FINISH;
    // A trial runs on a level the player does not own: its missions wait for a run of their own.
    const bool trial = MyShopManager::isTrailPlay();
    MyShopManager::SetIsTrailPlay(false);
    SetShown(GameMenu, false);
    coin = getCoinByDamage(damageCount);
    SetShown(CamButton, false);
    SetShown(ResetButton, false);
    SetShown(WinMenu, true);
    // Paid before any video: leaving the result without watching keeps the coins.
    int old = MyShopManager::PlayerCoin();
    int balance = MyShopManager::AddPlayerCoin(coin);
    summary_.damage = damageCount;
    summary_.coins = coin;
    summary_.seconds = GetPlayedSec();
    std::vector<Mission> done;
    if (!trial) done = MissionProgress::Settle(summary_);
    if (!done.empty()) balance = MyShopManager::PlayerCoin();
    if (MissionBoard* board = MissionBoard::instance) board->ShowDone(done);
    RunCounter(ObjectOf(PlayerCoinText), old, balance);
    RunCounter(WinCoinText.Get(), 0, coin);
    RunCounter(WinDamageText.Get(), 0, damageCount);
    SetShown(WinContinueButton, false);
    // Three times nothing is still nothing: a run that paid 0 is not offered the video.
    SetShown(WinRewardCoinButton, coin > 0);
    SetShown(WinSkipButton, true);
    if (SoundManager::instance) SoundManager::instance->PlayWinSound();
    if (MyTruck* truck = myTruck.Get()) truck->StopEngineSound();
    CheckAndShowTrialPlay();
    StatManager::Instance()->LogFinishLevel(LevelNoText(), MyShopManager::PlayCount(), false);
    // Counted now; the dialog itself waits for a free screen.
    if (InAppReviewManager::Instance()->CountRun()) {
        reviewWaiting_ = true;
        reviewFreeFor_ = 0;
    }
    Log::Info("Run summary: " + summary_.Text());
}

bool MyLevelManager::PopupShown() const {
    for (const ObjectRef* popup : {&popupTrialPlay, &popupVideoNotReady})
        if (const Object* o = popup->Get(); o && o->ActiveInHierarchy()) return true;
    // A full-screen advert and the reload question hold the game clock while they are up.
    return Time::TimeScale() == 0;
}

void MyLevelManager::AskForReviewWhenFree() {
    if (!reviewWaiting_) return;
    if (PopupShown()) {
        reviewFreeFor_ = 0;
        return;
    }
    reviewFreeFor_ += Time::UnscaledDeltaTime();
    if (reviewFreeFor_ < REVIEW_SETTLE_SECONDS) return;
    reviewWaiting_ = false;
    InAppReviewManager::Instance()->RequestReviewNow();
}

void MyLevelManager::OnWinRewardCoins() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads->IsRewardedAdReady()) {
        SetShown(popupVideoNotReady, true);
        return;
    }
    // The callback may come after the scene was reloaded: it reaches the controller by handle.
    ObjectRef self = GetObject().Ref();
    ads->setVideoRewardedListener([self] {
        if (Object* o = self.Get())
            if (auto* manager = o->GetComponent<MyLevelManager>()) manager->OnWinRewardCoinsEarned();
    });
    ads->ShowRewardedAd(AdsManager::INTERSTITIAL_ADUNIT_NAME_LEVEL);
    StatManager::Instance()->LogSimpleEvent(StatManagerConstants::EVENT_NS_AD_SHOW_REWARDED);
}

void MyLevelManager::OnWinRewardCoinsEarned() {
    int old = MyShopManager::PlayerCoin();
    int balance = MyShopManager::AddPlayerCoin(MyShopManager::SaturatingAdd(coin, coin));
    RunCounter(ObjectOf(PlayerCoinText), old, balance);
    RunCounter(WinCoinText.Get(), coin, MyShopManager::SaturatingAdd(coin, MyShopManager::SaturatingAdd(coin, coin)));
    SetShown(WinContinueButton, true);
    SetShown(WinRewardCoinButton, false);
    SetShown(WinSkipButton, false);
    StatManager::Instance()->LogSimpleEvent(StatManagerConstants::EVENT_NS_AD_EARN_REWARDED);
}

}  // namespace kovra
