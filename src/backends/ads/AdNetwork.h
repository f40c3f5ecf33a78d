// Our ad network client: the MobileAds of platform/ads_sdk.h over one serving adapter (the VAST
// adapter or the sandbox, both speaking VAST through an AdTransport). Loads are resolved and
// every event is raised on the network's own thread (AdWorker); showing and drawing happen on the
// main thread (AdScreen). Created and called on the main thread; owned by the app through
// Ads::Install.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backends/ads/AdNetworkSettings.h"
#include "backends/ads/AdTransport.h"
#include "backends/ads/AdWorker.h"
#include "platform/ads_sdk.h"

namespace kovra {

class AdScreen;
struct AdNetworkCore;

class AdNetwork : public MobileAds {
public:
    using TransportFactory = std::function<std::shared_ptr<AdTransport>(AdWorker& worker)>;
    // `autoViewer`: nobody watches the screen (headless, scripted or bot runs), so full-screen
    // adverts follow settings.headlessOutcome; otherwise the player closes them.
    AdNetwork(const AdNetworkSettings& settings, AdWorker::ClockKind clock, TransportFactory transport,
              bool autoViewer);
    ~AdNetwork() override;

    void Initialize(std::function<void(const InitializationStatus&)> done) override;
    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    void SetiOSAppPauseOnBackground(bool pause) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size, AdPosition position) override;
    void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                          AdLoadCallback<InterstitialAd> done) override;
    void LoadRewarded(const std::string& unitId, const AdRequest& request, AdLoadCallback<RewardedAd> done) override;
    void LoadAppOpen(const std::string& unitId, const AdRequest& request, AdLoadCallback<AppOpenAd> done) override;

    // The last configuration given (tests and the log). Any thread.
    RequestConfiguration CurrentRequestConfiguration() const;
    AdScreen& Screen();
    AdWorker& Worker();

private:
    std::shared_ptr<AdNetworkCore> core_;
};

// The network the app installed, when it is ours (script actions, benchmarks); else nullptr.
AdNetwork* InstalledAdNetwork();

}  // namespace kovra
