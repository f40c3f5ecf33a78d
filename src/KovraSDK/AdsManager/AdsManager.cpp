#include "KovraSDK/AdsManager/AdsManager.h"

namespace kovra {

namespace {
void Line(const std::string& text) { Log::Info(std::string(AdsManager::TAG) + ": " + text); }
}  // namespace

bool AdsManager::isInitialized() {
    AdsManager* ads = ExistingInstance();
    return ads && ads->adManagerImpl && ads->adManagerImpl->isInitialized();
}

void AdsManager::InitAfterATTrack() {
    // The ad network start-up is not wired yet: no implementation is chosen, which is what a
    // network that never answers looks like to the callers.
    Line("InitAfterATTrack (no ad network yet)");
    if (adManagerImpl) adManagerImpl->Init();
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
    if (adManagerImpl) adManagerImpl->ShowInterstitial(ad_unit_name, location);
}

bool AdsManager::IsRewardedAdReady() { return adManagerImpl && adManagerImpl->IsRewardedAdReady(); }

void AdsManager::ShowRewardedAd(const std::string& location) {
    Line("ShowRewardedAd location=" + location);
    if (adManagerImpl) adManagerImpl->ShowRewardedAd(location);
}

void AdsManager::setVideoRewardedListener(std::function<void()> call) {
    if (adManagerImpl) adManagerImpl->setVideoRewardedListener(std::move(call));
}

AppOpenAdStatus AdsManager::GetAppOpenAdStatus() {
    return adManagerImpl ? adManagerImpl->GetAppOpenAdStatus() : AppOpenAdStatus::Uninitialized;
}

void AdsManager::ShowAppOpenAd() {
    if (!isInitialized()) {
        Line("ShowAppOpenAd refused: not initialized");
        return;
    }
    Line("ShowAppOpenAd");
    adManagerImpl->ShowAppOpenAd();
}

}  // namespace kovra
