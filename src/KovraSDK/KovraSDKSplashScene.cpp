#include "KovraSDK/KovraSDKSplashScene.h"

#include "KovraAppInfo.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

void KovraSDKSplashScene::VisitFields(FieldVisitor& v) { v.Field("slider", slider); }

void KovraSDKSplashScene::Init() {
    SetBar(0);
    StartSequence(StartLoading());
}

Sequence KovraSDKSplashScene::StartLoading() {
    // Each step's first resume happens at once, the next ones once per frame, so consecutive
    // steps follow each other within the same frame and no frame time goes uncounted.
    WaitStep step = BeginStep(MAX_STEP_WAIT_TIME, 0.3f);
    while (WaitForFirebase(step)) co_await NextFrame{};

    // Started only now, so the ads read their remote choices after the fetch ended or timed out.
    AdsManager::Instance()->InitAfterATTrack();
    step = BeginStep(MAX_STEP_WAIT_TIME, 0.3f);
    while (WaitForAdsManager(step)) co_await NextFrame{};

    step = BeginStep(MAX_STEP_WAIT_TIME, 0.3f);
    while (WaitForAppOpenAds(step)) co_await NextFrame{};

    if (AdsManager::Instance()->GetAppOpenAdStatus() == AppOpenAdStatus::Ready) AdsManager::Instance()->ShowAppOpenAd();
    step = BeginStep(2.0f, 0.1f);
    while (WaitForTime(step)) co_await NextFrame{};

    Scenes::Load(KovraAppInfo::StartSceneName);
}

KovraSDKSplashScene::WaitStep KovraSDKSplashScene::BeginStep(float maxWaitTime, float loadingBarPct) const {
    WaitStep step;
    step.maxWaitTime = maxWaitTime;
    step.loadingBarPct = loadingBarPct;
    step.waitTime = 0;
    step.baseLoadingBarPct = bar_;
    step.lastRealSeconds = Time::RealSeconds();
    return step;
}

bool KovraSDKSplashScene::Waits(WaitStep& step, bool condition) {
    // The limit is tested before this frame's time is added, so the last growing frame may take
    // the bar past the step's share by up to one frame's part; EndStep settles it.
    if (condition || step.waitTime >= step.maxWaitTime) return false;
    // A wait on a real network service runs on the wall clock (a headless run's frames are far
    // shorter than their frame time until it paces them); embedded services count frame time.
    double now = Time::RealSeconds();
    bool network = NetworkWait::Active() && step.lastRealSeconds >= 0;
    step.waitTime += network ? static_cast<float>(now - step.lastRealSeconds) : Time::DeltaTime();
    step.lastRealSeconds = now;
    SetBar(step.baseLoadingBarPct + step.loadingBarPct * (step.waitTime / step.maxWaitTime));
    return true;
}

void KovraSDKSplashScene::EndStep(const WaitStep& step) { SetBar(step.baseLoadingBarPct + step.loadingBarPct); }

bool KovraSDKSplashScene::WaitForFirebase(WaitStep& step) {
    if (Waits(step, StatManager::Instance()->remoteFetched)) return true;
    // Tested again at the end, so a fetch that lands on the last frame counts as success.
    if (StatManager::Instance()->remoteFetched) {
        Log::Info("SplashScene: Firebase Remote Config Success");
        StatManager::Instance()->LogSimpleEvent(StatManagerConstants::EVENT_NS_CONFIG_SUCCESS);
    } else {
        Log::Info("SplashScene: Firebase Remote Config Timeout");
        StatManager::Instance()->LogSimpleEvent(StatManagerConstants::EVENT_NS_CONFIG_FAILED);
    }
    EndStep(step);
    return false;
}

bool KovraSDKSplashScene::WaitForAdsManager(WaitStep& step) {
    if (Waits(step, AdsManager::isInitialized())) return true;
    Log::Info(AdsManager::isInitialized() ? "SplashScene: Ads Manager Success" : "SplashScene: Ads Manager Timeout");
    EndStep(step);
    return false;
}

bool KovraSDKSplashScene::WaitForAppOpenAds(WaitStep& step) {
    auto ready = [] { return AdsManager::Instance()->GetAppOpenAdStatus() == AppOpenAdStatus::Ready; };
    if (Waits(step, ready())) return true;
    Log::Info(ready() ? "SplashScene: App Open Ads Success" : "SplashScene: App Open Ads Timeout");
    EndStep(step);
    return false;
}

bool KovraSDKSplashScene::WaitForTime(WaitStep& step) {
    if (Waits(step, false)) return true;
    EndStep(step);
    return false;
}

void KovraSDKSplashScene::SetBar(float fill) {
    bar_ = fill;
    if (Image* image = slider.Get()) image->SetFillAmount(fill);
}

}  // namespace kovra
