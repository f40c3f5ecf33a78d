// The network's banner view: its unit, size and position, the creative once loaded, and whether
// it is meant to be on screen. Fields behind the mutex are written on the main thread (show,
// hide, destroy) and on the network's thread (the load); the screen reads them each frame.
// Internal to backends/ads.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "backends/ads/AdCreative.h"
#include "platform/ads_sdk.h"

namespace kovra {

struct AdNetworkCore;

class AdBanner : public BannerView, public std::enable_shared_from_this<AdBanner> {
public:
    AdBanner(std::shared_ptr<AdNetworkCore> core, std::string unitId, AdSize size, AdPosition position);
    void LoadAd(const AdRequest& request) override;
    void Show() override;
    void Hide() override;
    void Destroy() override;
    std::optional<ResponseInfo> GetResponseInfo() const override;

    struct View {
        bool drawn = false;      // loaded, shown and not destroyed
        bool requested = false;  // shown and not destroyed, loaded or not: its strip is held
        AdSize size;
        AdPosition position = AdPosition::Bottom;
        std::shared_ptr<const AdCreative> creative;  // shared, so a frame's copy allocates nothing
    };
    // Main thread: what to draw; records the impression the first time it is drawn.
    void Snapshot(View& out);
    // Main thread: a person clicked the drawn banner.
    void Click();

private:
    std::shared_ptr<AdNetworkCore> core_;
    const std::string unitId_;
    const AdSize size_;
    const AdPosition position_;
    mutable std::mutex mutex_;
    std::shared_ptr<const AdCreative> creative_;
    std::optional<ResponseInfo> response_;
    bool visible_ = false;  // hidden until the first Show, so a banner loaded early stays off the splash
    bool destroyed_ = false;
    bool impression_ = false;
    int loads_ = 0;  // a newer load replaces the outcome of an older one
};

}  // namespace kovra
