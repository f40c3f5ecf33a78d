// The no-op ads implementation: usable at once, shows nothing, never has a rewarded video.
// Owned by the facade; main thread only.
#pragma once

#include "KovraSDK/AdsManager/IAdsManagerImpl.h"

namespace kovra {

class AdsManagerImpl_Dummy : public IAdsManagerImpl {
public:
    const std::string TAG = "AdsManagerImpl_Dummy";
    void Init() override {}
    bool isInitialized() override { return true; }
    void ShowBannerAd() override {}
    void HideBannerAd() override {}
    void RemoveBanner() override {}
    void ShowInterstitial(const std::string&, const std::string&) override {}
    bool IsInterstitialReady() override { return true; }
    bool IsRewardedAdReady() override { return false; }
    void ShowRewardedAd(const std::string&) override {}
    void setVideoRewardedListener(std::function<void()>) override {}
    AppOpenAdStatus GetAppOpenAdStatus() override { return AppOpenAdStatus::Uninitialized; }
    void ShowAppOpenAd() override {}
};

}  // namespace kovra
