// The ad network SDK as the service layer sees it: start-up, request configuration, banner views
// and the three full-screen formats. The app installs one network at start-up (Ads::Install);
// banner views and adverts are shared between the network and their holder (the network keeps
// them alive only while it still has an event to raise). Calls are made on the main
// thread; every event and load completion is raised on the network's own thread, so a holder
// must pass it to the main thread (MainThread::Post) before it touches any state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// An event with any number of subscribers. Subscribing and raising may happen on different
// threads; a raise calls the subscribers that were there when it began, in subscription order.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(const Args&...)>;
    void Add(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.clear();
    }
    void Raise(const Args&... args) const {
        std::vector<Handler> copy;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            copy = handlers_;
        }
        for (const Handler& h : copy) h(args...);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

// ---- start-up ----

struct AdapterStatus {
    enum class State { NotReady, Ready };
    std::string name;  // the adapter's class name
    State state = State::NotReady;
    std::string description;  // why it is not ready, or empty
};
// Every adapter of the network, in the network's order.
using InitializationStatus = std::vector<AdapterStatus>;

enum class TagForChildDirectedTreatment { Unspecified, True, False };
enum class MaxAdContentRating { Unspecified, G, PG, T, MA };

// Given to the network as a whole: a later configuration replaces the earlier one entirely.
struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
    std::vector<std::string> testDeviceIds;
};

// One ad request; the network fills it from its own state. Every load takes a new one.
struct AdRequest {};

// ---- results ----

struct AdError {
    // Codes of a load error.
    static constexpr int INTERNAL_ERROR = 0;
    static constexpr int INVALID_REQUEST = 1;
    static constexpr int NETWORK_ERROR = 2;
    static constexpr int NO_FILL = 3;
    int code = INTERNAL_ERROR;
    std::string domain;   // which part failed ("kovra.ads.sandbox", "kovra.ads.vast")
    std::string message;  // may be empty
    // "Code: 3, Message: no fill, Domain: kovra.ads.sandbox"
    std::string ToString() const {
        return "Code: " + std::to_string(code) + ", Message: " + message + ", Domain: " + domain;
    }
};

struct ResponseInfo {
    std::string responseId;
    std::string adapterName;  // the adapter that served the advert
    std::string adTitle;      // the creative's title, when it has one
    std::string ToString() const {
        return "{ResponseId: " + responseId + ", Adapter: " + adapterName + ", Title: " + adTitle + "}";
    }
};

struct Reward {
    std::string type;
    double amount = 0;
};

// A payment report: value in micro-units of the currency.
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
};

// ---- banner ----

enum class AdPosition { Top, Bottom };

// Banner sizes in density-independent pixels. A width of FULL_WIDTH spans the screen.
struct AdSize {
    enum class Type { Standard, SmartBanner, AnchoredAdaptive };
    static constexpr int FULL_WIDTH = -1;
    int width = 320;
    int height = 50;
    Type type = Type::Standard;

    static AdSize Banner() { return {320, 50, Type::Standard}; }
    // Full width; 32, 50 or 90 high by the screen's height (the network decides when drawing).
    static AdSize SmartBanner() { return {FULL_WIDTH, 0, Type::SmartBanner}; }
    // Height chosen by the network for this width in the current orientation.
    static AdSize AnchoredAdaptiveCurrentOrientation(int width) { return {width, 0, Type::AnchoredAdaptive}; }
    bool operator==(const AdSize&) const = default;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Removes the banner from the screen for good; the view does nothing afterwards.
    virtual void Destroy() = 0;
    virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;

    AdEvent<> OnBannerAdLoaded;
    AdEvent<AdError> OnBannerAdLoadFailed;
    AdEvent<> OnAdImpressionRecorded;
    AdEvent<> OnAdClicked;
    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;
    AdEvent<AdValue> OnAdPaid;
};

// ---- full-screen formats ----

// What the three formats share. CanShowAd is true from a successful load until the advert has
// been shown once. Show and Destroy are main-thread calls; the events come from the network.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual bool CanShowAd() const = 0;
    virtual void Destroy() = 0;
    virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;

    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;
    AdEvent<AdError> OnAdFullScreenContentFailed;
    AdEvent<> OnAdImpressionRecorded;
    AdEvent<> OnAdClicked;
    AdEvent<AdValue> OnAdPaid;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual void Show() = 0;
};

class RewardedAd : public FullScreenAd {
public:
    // `onReward` runs on the network's thread when playback has completed, always before the
    // closed event of the same show; closing early gives no reward.
    virtual void Show(std::function<void(const Reward&)> onReward) = 0;
};

class AppOpenAd : public FullScreenAd {
public:
    virtual void Show() = 0;
};

// A load completion: an advert, or an error, raised on the network's thread.
template <class Ad>
using AdLoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

// ---- the network ----

class MobileAds {
public:
    virtual ~MobileAds() = default;
    // Starts the adapters; `done` receives the state of every adapter.
    virtual void Initialize(std::function<void(const InitializationStatus&)> done) = 0;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    // On iOS the app pauses while a full-screen advert shows; elsewhere the network pauses the
    // game clock and its sound itself, whatever this says.
    virtual void SetiOSAppPauseOnBackground(bool pause) = 0;

    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                         AdPosition position) = 0;
    virtual void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                                  AdLoadCallback<InterstitialAd> done) = 0;
    virtual void LoadRewarded(const std::string& unitId, const AdRequest& request, AdLoadCallback<RewardedAd> done) = 0;
    virtual void LoadAppOpen(const std::string& unitId, const AdRequest& request, AdLoadCallback<AppOpenAd> done) = 0;
};

namespace Ads {
// The network the app installed, or nullptr. Installing replaces (and ends) the previous one.
void Install(std::shared_ptr<MobileAds> network);
MobileAds* Network();
}  // namespace Ads

}  // namespace kovra
