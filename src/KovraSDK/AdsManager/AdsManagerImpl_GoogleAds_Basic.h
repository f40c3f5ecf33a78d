// The ads implementation that serves adverts through the installed ad network (platform/ads_sdk.h):
// start-up, banner, interstitial with its timing rule, rewarded video and app-open advert. Owned
// by the facade. Its operations run on the main thread; every network callback is passed to the
// main thread (MainThread::Post) before it touches a field, and is dropped if the implementation
// is gone by then.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "KovraSDK/AdsManager/AdsEnvironment.h"
#include "KovraSDK/AdsManager/IAdsManagerImpl.h"
#include "platform/ads_sdk.h"

namespace kovra {

class AdsManagerImpl_GoogleAds_Basic : public IAdsManagerImpl {
public:
    using Callbacks = std::vector<std::function<void()>>;

    const std::string TAG = "AdsManagerImpl_GoogleAds_Basic";
    std::string bannerUnitId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string appopenAdUnitId;
    std::string appId;  // nothing sets or reads it
    std::shared_ptr<BannerView> bannerView;
    std::shared_ptr<InterstitialAd> interstitialAd;
    std::shared_ptr<RewardedAd> rewardedAd;
    std::shared_ptr<AppOpenAd> appOpenAd;
    LocalDateTime appOpenAdExpireTime{};
    const std::chrono::hours APP_OPEN_AD_TIMEOUT{4};
    AppOpenAdStatus appOpenAdStatus = AppOpenAdStatus::Uninitialized;
    std::string currentInterstitialAdunitName;
    std::string currentInterstitialLocation;
    std::string currentRewardedLocation;
    // Absent until the first rewarded request creates them.
    std::unique_ptr<Callbacks> videoRewarded;
    std::unique_ptr<Callbacks> videoRewardLoaded;
    std::unique_ptr<Callbacks> videoRewardFailToLoad;
    bool initFinised = false;

    // Whole seconds from GetCurrentTimestamp, shared by every instance.
    static inline int32_t session_start_time = 0;
    static inline int32_t last_inter_show_time = 0;

    AdsManagerImpl_GoogleAds_Basic();
    ~AdsManagerImpl_GoogleAds_Basic() override;

    // IAdsManagerImpl
    void Init() override;
    bool isInitialized() override { return initFinised; }
    void ShowBannerAd() override;
    void HideBannerAd() override;
    void RemoveBanner() override;
    void ShowInterstitial(const std::string& ad_unit_name, const std::string& location) override;
    bool IsInterstitialReady() override { return IsInterstitialLoaded(); }
    bool IsRewardedAdReady() override;
    void ShowRewardedAd(const std::string& location) override;
    void setVideoRewardedListener(std::function<void()> call) override;
    AppOpenAdStatus GetAppOpenAdStatus() override { return appOpenAdStatus; }
    void ShowAppOpenAd() override;

    // Overridable steps and handlers.
    virtual void setAdUnitId();
    virtual void RequestBanner();
    virtual void HandleBannerAdLoaded();
    virtual void HandleBannerAdImpressionRecorded();
    virtual void HandleBannerAdFailedToLoad(const AdError& error);
    virtual void HandleBannerAdOpened();
    virtual void HandleBannerAdClosed();
    virtual void HandleBannerAdClicked();
    virtual void RequestInterstitial();
    virtual void HandleOnInterstitialAdLoaded();
    virtual void HandleOnInterstitialAdFailedToLoad(const AdError& error);
    virtual void HandleOnInterstitialAdOpened();
    virtual void HandleOnInterstitialAdClosed();
    virtual void RequestRewarded();
    virtual void HandleRewardedAdLoaded();
    virtual void HandleRewardedAdOpening();
    virtual void HandleRewardedAdClosed();
    virtual void HandleRewardedAdFailedToShow(const AdError& error);
    virtual void HandleUserEarnedReward(const Reward& reward);

    void setTestDeviceId();
    // The child-directed treatment the remote switch asks for, nothing else set.
    RequestConfiguration BaseConfiguration();
    AdRequest CreateAdmobAdRequest() { return AdRequest{}; }
    int32_t GetCurrentTimestamp();
    bool IsInterstitialLoaded();

    void RequestAppOpenAd();
    void DestroyAppOpenAd();
    void RegisterAppOpenAdEventHandlers(const std::shared_ptr<AppOpenAd>& ad);

private:
    // Wraps a handler so that it runs on the main thread, and only while this object lives.
    template <class... Args>
    std::function<void(const Args&...)> OnMain(
        std::type_identity_t<std::function<void(AdsManagerImpl_GoogleAds_Basic&, const Args&...)>> handler);
    void HandleInitializationComplete(const InitializationStatus& status);
    MobileAds* Network();

    std::shared_ptr<AdsManagerImpl_GoogleAds_Basic*> alive_;
};

}  // namespace kovra
