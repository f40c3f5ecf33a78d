// The single entry point through which the game asks for adverts. One instance for the whole
// process, on or below the services root, reached through AdsManager::Instance(). It owns one
// implementation, chosen by the remote "ns_ad_admanager_impl" when InitAfterATTrack runs, and
// applies the click protection over it. Every request writes a log line beginning with the TAG.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KovraSDK/AdsManager/AppOpenAdStatus.h"
#include "KovraSDK/AdsManager/IAdsManagerImpl.h"
#include "KovraSDK/Utils/SingletonComponent.h"

namespace kovra {

class AdsManager : public SingletonComponent<AdsManager> {
public:
    using AppOpenAdStatus = kovra::AppOpenAdStatus;
    static constexpr const char* TAG = "AdsManager";
    static constexpr const char* INTERSTITIAL_ADUNIT_NAME_LEVEL = "level";
    static constexpr const char* INTERSTITIAL_ADUNIT_NAME_PHASE = "phase";
    static constexpr const char* INTERSTITIAL_ADUNIT_NAME_STARTUP = "startup";

    AdsManager() = default;
    // A template copy carries no implementation: that is run-time state.
    AdsManager(const AdsManager& other) : SingletonComponent<AdsManager>(other) {}
    AdsManager& operator=(const AdsManager&) { return *this; }

    // False when there is no facade or it has no implementation yet.
    static bool isInitialized();
    // The remote text of `key`; nothing in the game calls it (the network reads its ids itself).
    static std::string getAdUnitId(const std::string& key, const std::string& default_value);

    void Init() { InitAfterATTrack(); }
    void InitAfterATTrack();
    // One banner click; at the click-protection limit the banner is hidden.
    void addClickCount();
    void ShowBannerAd();
    void HideBannerAd();
    void RemoveBanner();
    void ShowInterstitial(const std::string& ad_unit_name) { ShowInterstitial(ad_unit_name, ""); }
    void ShowInterstitial(const std::string& ad_unit_name, const std::string& location);
    bool IsRewardedAdReady();
    void ShowRewardedAd(const std::string& location);
    void setVideoRewardedListener(std::function<void()> call);
    AppOpenAdStatus GetAppOpenAdStatus();
    void ShowAppOpenAd();  // passed on only while isInitialized()

    // Installs the implementation the facade owns (the ad network start-up, or a test double).
    void SetImplementation(std::unique_ptr<IAdsManagerImpl> impl) { adManagerImpl = std::move(impl); }
    bool HasImplementation() const { return adManagerImpl != nullptr; }
    IAdsManagerImpl* Implementation() const { return adManagerImpl.get(); }
    int32_t ClickCount() const { return clickCount; }

private:
    std::unique_ptr<IAdsManagerImpl> adManagerImpl;
    [[maybe_unused]] int32_t clickCount = 0;  // counted once the ad network reports clicks
};

}  // namespace kovra
