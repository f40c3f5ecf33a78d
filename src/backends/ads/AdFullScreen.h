// The network's full-screen adverts: one class template over the three formats, holding the
// resolved creative (fixed once loaded) and whether it has been shown or destroyed (atomics:
// read by CanShowAd on the main thread, written there too, read by the screen). Internal.
#pragma once

#include <atomic>
#include <memory>

#include "backends/ads/AdCreative.h"
#include "backends/ads/AdNetworkCore.h"
#include "backends/ads/AdScreen.h"

namespace kovra {

template <class Base>
class AdFullScreen : public Base, public std::enable_shared_from_this<AdFullScreen<Base>> {
public:
    AdFullScreen(std::shared_ptr<AdNetworkCore> core, AdFormat format, AdCreative creative)
        : core_(std::move(core)),
          format_(format),
          creative_(std::move(creative)),
          response_(core_->NewResponse(creative_)) {}

    bool CanShowAd() const override { return !shown_ && !destroyed_; }
    void Destroy() override { destroyed_ = true; }
    std::optional<ResponseInfo> GetResponseInfo() const override { return response_; }

protected:
    // `onReward` is empty for interstitial and app-open adverts.
    void Present(std::function<void(const Reward&)> onReward) {
        std::shared_ptr<FullScreenAd> self = this->shared_from_this();
        if (!CanShowAd() || !core_->screen) {
            AdError error{AdError::INTERNAL_ERROR, "kovra.ads",
                          !core_->screen ? "the ad network has stopped"
                          : destroyed_   ? "the advert was destroyed"
                                         : "the advert was shown already"};
            core_->worker->Post([self, error] { self->OnAdFullScreenContentFailed.Raise(error); });
            return;
        }
        shown_ = true;
        core_->screen->Present(self, format_, creative_, std::move(onReward));
    }

private:
    std::shared_ptr<AdNetworkCore> core_;
    const AdFormat format_;
    const AdCreative creative_;
    const ResponseInfo response_;
    std::atomic<bool> shown_{false};
    std::atomic<bool> destroyed_{false};
};

class NetInterstitialAd final : public AdFullScreen<InterstitialAd> {
public:
    using AdFullScreen::AdFullScreen;
    void Show() override { Present(nullptr); }
};
class NetRewardedAd final : public AdFullScreen<RewardedAd> {
public:
    using AdFullScreen::AdFullScreen;
    void Show(std::function<void(const Reward&)> onReward) override { Present(std::move(onReward)); }
};
class NetAppOpenAd final : public AdFullScreen<AppOpenAd> {
public:
    using AdFullScreen::AdFullScreen;
    void Show() override { Present(nullptr); }
};

}  // namespace kovra
