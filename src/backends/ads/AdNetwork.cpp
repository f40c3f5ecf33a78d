/*
 * Serves the app's banner and full-screen adverts from one shared core that holds the worker
 * thread, the transport, the screen and the request configuration. A load goes through
 * VastResolver, and its outcome becomes a banner's creative or a new full-screen advert. Tracking
 * goes straight to the transport, while events are posted to the worker or raised in the load's
 * callback. Adverts share ownership of the core, so they can outlive the network; its destructor
 * stops the worker, removes the screen and then flushes the transport, in that order.
 */
#include "backends/ads/AdNetwork.h"

#include <filesystem>

#include "backends/ads/AdBanner.h"
#include "backends/ads/AdFullScreen.h"
#include "backends/ads/AdNetworkCore.h"
#include "backends/ads/AdScreen.h"
#include "backends/ads/VastResolver.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace kovra {

// ---- core ----

bool AdNetworkCore::ChildDirected() {
    // The main thread may replace the configuration while the network's thread fills in macros,
    // hence the lock. Any value other than True, an unspecified one included, counts as not
    // child-directed.
    std::lock_guard<std::mutex> lock(configMutex);
    return config.tagForChildDirectedTreatment == TagForChildDirectedTreatment::True;
}

// Needs no lock: AdScreen::Tick stores the screen size each frame and MeasureDownload the speed,
// all atomics. Until a download has been measured the speed is 0, which means unknown.
VastMediaFit AdNetworkCore::MediaFit() const { return {screenWidth.load(), screenHeight.load(), bandwidthKbps.load()}; }

// Kilobits per second from the file's size and the time it took: 1,000,000 bytes in 2 s give
// 8,000,000 bits / 1000 / 2 = 4000. The latest measurement replaces the one before; there is no
// averaging.
void AdNetworkCore::MeasureDownload(const std::string& path, std::chrono::steady_clock::duration took) {
    double seconds = std::chrono::duration<double>(took).count();
    std::error_code ec;
    auto bytes = std::filesystem::file_size(path, ec);
    // A file from the cache, or one too small to time, says nothing of the link.
    if (ec || seconds < 0.05 || bytes < 64 * 1024) return;
    // The cap of 1e9 keeps the value within an int before the cast.
    bandwidthKbps = static_cast<int>(std::min(1e9, static_cast<double>(bytes) * 8 / 1000 / seconds));
}

// The configuration's child-directed flag overwrites whatever the caller put in `values`, so a
// caller cannot send a different one by mistake.
std::string AdNetworkCore::Expanded(const std::string& address, VastMacroValues values) {
    values.childDirected = ChildDirected();
    return ExpandVastMacros(address, values);
}

// The flag and the time are read once, so all addresses of one call carry the same values.
// Expansion happens here rather than at sending, so a pixel that leaves late still tells when its
// event happened.
void AdNetworkCore::Track(const std::vector<std::string>& addresses, VastMacroValues values) {
    if (addresses.empty()) return;
    values.childDirected = ChildDirected();
    values.now = std::chrono::system_clock::now();
    std::vector<std::string> expanded;
    expanded.reserve(addresses.size());
    for (const std::string& a : addresses) expanded.push_back(ExpandVastMacros(a, values));
    // Straight to the transport, in the order fired: a pixel is not held back by the network's
    // queue, nor dropped with it when the network stops.
    for (const std::string& a : expanded) transport->Track(a);
}

// An event name may occur several times in the creative's list; each match is fired, in list
// order. With no match Track gets an empty list and returns at once.
void AdNetworkCore::TrackEvent(const AdCreative& creative, const std::string& event, VastMacroValues values) {
    std::vector<std::string> addresses;
    for (const auto& [name, address] : creative.tracking)
        if (name == event) addresses.push_back(address);
    // A caller that sets no asset address gets the creative's own; one already set is kept.
    if (values.assetUri.empty()) values.assetUri = creative.assetUri;
    Track(addresses, values);
}

// Ids count up from 1 over the network's life, as in "vast-1", "vast-2". The counter is atomic
// because banners and full-screen adverts, loading independently, draw from it.
ResponseInfo AdNetworkCore::NewResponse(const AdCreative& creative) {
    ResponseInfo info;
    info.responseId = transport->AdapterName() + "-" + std::to_string(++responses);
    info.adapterName = transport->AdapterName();
    info.adTitle = creative.title;
    return info;
}

// ---- banner ----

AdBanner::AdBanner(std::shared_ptr<AdNetworkCore> core, std::string unitId, AdSize size, AdPosition position)
    : core_(std::move(core)), unitId_(std::move(unitId)), size_(size), position_(position) {}

// Each call takes a number, and only the latest number's outcome counts: if load 2 starts before
// load 1 has answered, load 1 finds loads_ at 2 and is dropped without raising an event. Does
// nothing once destroyed.
void AdBanner::LoadAd(const AdRequest&) {
    int load;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (destroyed_) return;
        load = ++loads_;
    }
    // A weak pointer, so a pending load does not keep alive a banner its owner has let go.
    std::weak_ptr<AdBanner> weak = shared_from_this();
    VastResolver::Resolve(core_, AdFormat::Banner, unitId_,
                          [weak, load, core = core_](std::optional<AdCreative> creative, std::optional<AdError> error) {
                              auto self = weak.lock();
                              if (!self) return;
                              {
                                  std::lock_guard<std::mutex> lock(self->mutex_);
                                  if (self->destroyed_ || load != self->loads_) return;
                                  // Only a success replaces the creative; after a failed refresh
                                  // the previous one stays on screen. The new creative has its own
                                  // impression to count, so the flag starts over.
                                  if (creative) {
                                      self->creative_ = std::make_shared<const AdCreative>(std::move(*creative));
                                      self->response_ = core->NewResponse(*self->creative_);
                                      self->impression_ = false;
                                  }
                              }
                              // Raised after the lock is released: a handler may well call Show or
                              // Hide, which take the same non-recursive mutex and would deadlock.
                              if (error) self->OnBannerAdLoadFailed.Raise(*error);
                              else self->OnBannerAdLoaded.Raise();
                          });
}

void AdBanner::Show() {
    std::lock_guard<std::mutex> lock(mutex_);
    visible_ = true;
}

void AdBanner::Hide() {
    std::lock_guard<std::mutex> lock(mutex_);
    visible_ = false;
}

// A load still under way sees destroyed_ and drops its result. The response info is kept, and a
// frame that already copied the creative pointer can finish with it.
void AdBanner::Destroy() {
    std::lock_guard<std::mutex> lock(mutex_);
    destroyed_ = true;
    creative_.reset();
}

std::optional<ResponseInfo> AdBanner::GetResponseInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return response_;
}

void AdBanner::Snapshot(View& out) {
    bool firstImpression = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        out.requested = visible_ && !destroyed_;
        out.drawn = out.requested && creative_;
        out.size = size_;
        out.position = position_;
        out.creative = creative_;
        // Tested and set under the lock, so one creative yields one impression however many
        // snapshots are taken; AdScreen::Click takes them too.
        if (out.drawn && !impression_) firstImpression = impression_ = true;
    }
    // From here on the work uses the copy in `out`, without the lock, so a load or Destroy in
    // between cannot pull the creative away.
    if (!firstImpression) return;
    VastMacroValues values;
    values.assetUri = out.creative->assetUri;
    core_->Track(out.creative->impressions, values);
    core_->TrackEvent(*out.creative, "creativeView", values);
    auto self = shared_from_this();
    std::shared_ptr<const AdCreative> creative = out.creative;
    core_->worker->Post([self, creative] {
        self->OnAdImpressionRecorded.Raise();
        // CPM is the price of a thousand impressions, so one impression in micro-units is CPM *
        // 1000: 2.5 gives 2500. Adding 0.5 rounds to the nearest whole unit, and a creative
        // without a price raises no paid event.
        if (creative->priceCpm > 0)
            self->OnAdPaid.Raise(
                AdValue{static_cast<int64_t>(creative->priceCpm * 1000.0 + 0.5), creative->priceCurrency});
    });
}

// Does not check that the banner is visible; the caller does that. The pointer copied under the
// lock keeps the creative alive through the tracking and the page opening, and is null before the
// first load and after Destroy.
void AdBanner::Click() {
    std::shared_ptr<const AdCreative> creative;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        creative = creative_;
    }
    if (!creative) return;
    core_->Track(creative->clickTracking);
    // The landing page opens outside the game: the full-screen content opens and closes with it.
    bool opened = !creative->clickThrough.empty() && App::OpenUrl(core_->Expanded(creative->clickThrough));
    auto self = shared_from_this();
    // One task for all three events keeps them in order, with nothing else from the queue between
    // them.
    core_->worker->Post([self, opened] {
        self->OnAdClicked.Raise();
        if (opened) {
            self->OnAdFullScreenContentOpened.Raise();
            self->OnAdFullScreenContentClosed.Raise();
        }
    });
}

// ---- network ----

namespace {

constexpr double EXIT_TRACKING_SECONDS = 1.0;  // the most an exit waits for tracking still to go out

// `Net` is the concrete class to build and `Ad` the interface the callback receives. `done` gets
// either a null advert with an error or an advert with no error; the dereference relies on Resolve
// passing a creative whenever it passes no error.
template <class Net, class Ad>
void LoadFullScreen(const std::shared_ptr<AdNetworkCore>& core, AdFormat format, const std::string& unitId,
                    AdLoadCallback<Ad> done) {
    VastResolver::Resolve(
        core, format, unitId,
        [core, format, done = std::move(done)](std::optional<AdCreative> creative, std::optional<AdError> error) {
            if (error) return done(nullptr, error);
            done(std::make_shared<Net>(core, format, std::move(*creative)), std::nullopt);
        });
}

}  // namespace

// The order matters: the transport factory needs the worker, and the screen keeps a reference to
// the core. The frame driver is not made here but by the first call that needs it, through
// EnsureDriver.
AdNetwork::AdNetwork(const AdNetworkSettings& settings, AdWorker::ClockKind clock, TransportFactory transport,
                     bool autoViewer)
    : core_(std::make_shared<AdNetworkCore>()) {
    core_->settings = settings;
    core_->worker = std::make_unique<AdWorker>(clock);
    core_->transport = transport(*core_->worker);
    core_->screen = std::make_unique<AdScreen>(*core_, autoViewer);
}

AdNetwork::~AdNetwork() {
    // The thread stops first, so no task runs against a screen that is gone; tasks still queued
    // are dropped with their captures. Adverts still held elsewhere keep the core, whose stopped
    // worker drops whatever they post.
    core_->worker->Stop();
    // The null left behind is what a full-screen advert's Present tests to report that the network
    // has stopped.
    core_->screen.reset();
    // Comes last, since pixels handed over earlier bypass the worker's queue and may still be on
    // their way.
    core_->transport->Flush(EXIT_TRACKING_SECONDS);
}

// Reports both adapters, though only one serves. The other keeps its default state, and its
// description tells why it was not chosen. The answer is posted after the configured latency, so
// `done` does not run inside this call.
void AdNetwork::Initialize(std::function<void(const InitializationStatus&)> done) {
    core_->screen->EnsureDriver(core_);
    std::string whyNot;
    bool ready = core_->transport->Ready(whyNot);
    std::string serving = core_->transport->AdapterName();
    InitializationStatus status;
    for (const char* name : {"vast", "sandbox"}) {
        AdapterStatus a;
        a.name = name;
        if (serving == name) {
            a.state = ready ? AdapterStatus::State::Ready : AdapterStatus::State::NotReady;
            a.description = ready ? "serving" : whyNot;
        } else {
            a.description = serving == "vast" ? "a VAST address is set" : "no VAST address is set (adNetwork.vastUrl)";
        }
        status.push_back(std::move(a));
    }
    core_->worker->Post([done = std::move(done), status] { done(status); }, core_->settings.latencySeconds);
}

// Applies to addresses expanded from now on; those already handed to the transport keep the
// earlier flag.
void AdNetwork::SetRequestConfiguration(const RequestConfiguration& configuration) {
    std::lock_guard<std::mutex> lock(core_->configMutex);
    core_->config = configuration;
}

RequestConfiguration AdNetwork::CurrentRequestConfiguration() const {
    std::lock_guard<std::mutex> lock(core_->configMutex);
    return core_->config;
}

// The argument has no effect: AdScreen::Present holds the game's time for every full-screen advert
// it shows.
void AdNetwork::SetiOSAppPauseOnBackground(bool) {}

// The screen keeps only a weak pointer, so the caller must hold the returned one; once it is let
// go the banner is no longer drawn.
std::shared_ptr<BannerView> AdNetwork::CreateBannerView(const std::string& unitId, AdSize size, AdPosition position) {
    core_->screen->EnsureDriver(core_);
    auto banner = std::make_shared<AdBanner>(core_, unitId, size, position);
    core_->screen->AddBanner(banner);
    return banner;
}

// The driver comes first because its frames advance the worker's clock and tick the screen. The
// request's contents are not used; the unit and the format select the advert.
void AdNetwork::LoadInterstitial(const std::string& unitId, const AdRequest&, AdLoadCallback<InterstitialAd> done) {
    core_->screen->EnsureDriver(core_);
    LoadFullScreen<NetInterstitialAd, InterstitialAd>(core_, AdFormat::Interstitial, unitId, std::move(done));
}

void AdNetwork::LoadRewarded(const std::string& unitId, const AdRequest&, AdLoadCallback<RewardedAd> done) {
    core_->screen->EnsureDriver(core_);
    LoadFullScreen<NetRewardedAd, RewardedAd>(core_, AdFormat::Rewarded, unitId, std::move(done));
}

void AdNetwork::LoadAppOpen(const std::string& unitId, const AdRequest&, AdLoadCallback<AppOpenAd> done) {
    core_->screen->EnsureDriver(core_);
    LoadFullScreen<NetAppOpenAd, AppOpenAd>(core_, AdFormat::AppOpen, unitId, std::move(done));
}

AdScreen& AdNetwork::Screen() { return *core_->screen; }
AdWorker& AdNetwork::Worker() { return *core_->worker; }

// The cast gives nullptr both when no network is installed and when the installed one is of
// another class.
AdNetwork* InstalledAdNetwork() { return dynamic_cast<AdNetwork*>(Ads::Network()); }

}  // namespace kovra
