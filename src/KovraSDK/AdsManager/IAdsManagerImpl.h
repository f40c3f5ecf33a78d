// The interface of an ads implementation (the ad network's or the no-op one). The facade owns
// exactly one and calls it on the main thread; implementations pass their network callbacks to
// the main thread before touching any state.
#pragma once

#include <functional>
#include <string>

#include "KovraSDK/AdsManager/AppOpenAdStatus.h"

namespace kovra {

class IAdsManagerImpl {
public:
    virtual ~IAdsManagerImpl() = default;
    virtual void Init() = 0;
    virtual bool isInitialized() = 0;
    virtual void ShowBannerAd() = 0;
    virtual void HideBannerAd() = 0;
    virtual void RemoveBanner() = 0;
    virtual void ShowInterstitial(const std::string& ad_unit_name, const std::string& location) = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual bool IsRewardedAdReady() = 0;
    virtual void ShowRewardedAd(const std::string& location) = 0;
    virtual void setVideoRewardedListener(std::function<void()> call) = 0;
    virtual AppOpenAdStatus GetAppOpenAdStatus() = 0;
    virtual void ShowAppOpenAd() = 0;
};

}  // namespace kovra
