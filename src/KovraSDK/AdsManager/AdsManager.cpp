/*
 * Forwards advert requests to the one implementation chosen in InitAfterATTrack. Until that has
 * run, requests do nothing and queries report not ready or uninitialized. The click count sits in
 * front of the implementation: reaching the remote limit hides the banner and holds back
 * interstitials, while rewarded and app-open adverts are not affected by it.
 */
#include "KovraSDK/AdsManager/AdsManager.h"

#include "KovraSDK/AdsManager/AdsEnvironment.h"
#include "KovraSDK/AdsManager/AdsManagerImpl_Dummy.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

namespace {
void Line(const std::string& text) { Log::Info(std::string(AdsManager::TAG) + ": " + text); }
}  // namespace

bool AdsManager::isInitialized() {
    // Asks for an existing instance, so that a mere query works when there is none.
    AdsManager* ads = ExistingInstance();
    return ads && ads->adManagerImpl && ads->adManagerImpl->isInitialized();
}

std::string AdsManager::getAdUnitId(const std::string& key, const std::string& default_value) {
    // The reads cannot tell an absent value from an empty one, so only a missing reader gives
    // the default; an empty text comes back unchanged.
    AdsEnvironment& env = AdsEnvironment::Current();
    return env.GetValueStr ? env.GetValueStr(key) : default_value;
}

void AdsManager::InitAfterATTrack() {
    AdsEnvironment& env = AdsEnvironment::Current();
    Log::Info(std::string("AdsManager.Init() StatManagerConstants.RCKEY_NS_AD_ADMANAGER_IMPL=") +
              env.GetValueStr(StatManagerConstants::RCKEY_NS_AD_ADMANAGER_IMPL));
    // The match is exact and case-sensitive; any other text selects the no-op implementation, so
    // the pointer is set either way.
    if (env.GetValueStr(StatManagerConstants::RCKEY_NS_AD_ADMANAGER_IMPL) == "google_basic") {
        // Assigning here destroys an implementation from an earlier call, and with it the banner
        // that one held.
        adManagerImpl = env.CreateNetworkImpl();
    } else {
        adManagerImpl = std::make_unique<AdsManagerImpl_Dummy>();
    }
    adManagerImpl->Init();
}

void AdsManager::addClickCount() {
    ++clickCount;
    // The limit is read again at each click, so a new remote value counts at once. With a limit of
    // 3 the third click hides the banner, and each later click hides it again.
    if (clickCount >= AdsEnvironment::Current().GetValueInt(StatManagerConstants::RCKEY_NS_AD_CLICK_PROTECT_COUNT))
        HideBannerAd();
}

void AdsManager::ShowBannerAd() {
    Line("ShowBannerAd");
    if (adManagerImpl) adManagerImpl->ShowBannerAd();
}

void AdsManager::HideBannerAd() {
    Line("HideBannerAd");
    if (adManagerImpl) adManagerImpl->HideBannerAd();
}

void AdsManager::RemoveBanner() {
    Line("RemoveBanner");
    if (adManagerImpl) adManagerImpl->RemoveBanner();
}

void AdsManager::ShowInterstitial(const std::string& ad_unit_name, const std::string& location) {
    Line("ShowInterstitial ad_unit_name=" + ad_unit_name + " location=" + location);
    // The same limit as in addClickCount: at 3, counts 0 to 2 pass and 3 is refused. The count is
    // not reset here, so the refusal lasts as long as the count stays at or above the limit.
    if (clickCount >= AdsEnvironment::Current().GetValueInt(StatManagerConstants::RCKEY_NS_AD_CLICK_PROTECT_COUNT)) {
        Log::Info("ShowInterstitial clickCount=" + std::to_string(clickCount));
        return;
    }
    if (adManagerImpl) adManagerImpl->ShowInterstitial(ad_unit_name, location);
}

bool AdsManager::IsRewardedAdReady() { return adManagerImpl && adManagerImpl->IsRewardedAdReady(); }

void AdsManager::ShowRewardedAd(const std::string& location) {
    Line("ShowRewardedAd location=" + location);
    if (adManagerImpl) adManagerImpl->ShowRewardedAd(location);
}

void AdsManager::setVideoRewardedListener(std::function<void()> call) {
    // A listener set before there is an implementation is dropped, not kept for later.
    if (adManagerImpl) adManagerImpl->setVideoRewardedListener(std::move(call));
}

AppOpenAdStatus AdsManager::GetAppOpenAdStatus() {
    return adManagerImpl ? adManagerImpl->GetAppOpenAdStatus() : AppOpenAdStatus::Uninitialized;
}

void AdsManager::ShowAppOpenAd() {
    // For the registered instance this test also covers a missing implementation, which is why the
    // pointer is used below without a check.
    if (!isInitialized()) {
        Line("ShowAppOpenAd refused: not initialized");
        return;
    }
    Line("ShowAppOpenAd");
    adManagerImpl->ShowAppOpenAd();
}

}  // namespace kovra
