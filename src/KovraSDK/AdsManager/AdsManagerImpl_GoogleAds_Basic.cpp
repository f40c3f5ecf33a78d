/*
 * Runs banner, interstitial, rewarded and app-open adverts over the installed ad network, from
 * start-up through loading and showing to the next load. Init reads the unit ids and starts the
 * network; its completion handler then requests one advert of each kind. Network events pass
 * through OnMain, which copies their arguments, posts to the main thread and drops the event once
 * the instance is gone. Closing a full-screen advert requests its successor. The interstitial and
 * rewarded paths share last_inter_show_time, so an earned reward also delays the next
 * interstitial.
 */
#include "KovraSDK/AdsManager/AdsManagerImpl_GoogleAds_Basic.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "KovraAppInfo.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace kovra {

namespace {

using C = StatManagerConstants;

// Looked up on each use, so members replaced in the environment take effect on the next call.
AdsEnvironment& Env() { return AdsEnvironment::Current(); }

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a
    // non-ASCII byte can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ResponseText(const std::optional<ResponseInfo>& info) { return info ? info->ToString() : ""; }

// Shortest round-tripping form of the reward amount ("10", "2.5").
std::string AmountText(double amount) {
    std::ostringstream s;
    // Fifteen digits keep binary rounding out of the log: 0.1 prints as 0.1, where seventeen would
    // print 0.10000000000000001.
    s.precision(15);
    s << amount;
    return s.str();
}

}  // namespace

// alive_ is the life token of the instance. Callbacks hold it weakly, so it must stay the only
// lasting strong reference.
AdsManagerImpl_GoogleAds_Basic::AdsManagerImpl_GoogleAds_Basic()
    : alive_(std::make_shared<AdsManagerImpl_GoogleAds_Basic*>(this)) {}

AdsManagerImpl_GoogleAds_Basic::~AdsManagerImpl_GoogleAds_Basic() {
    // Dropped first, so an event that is already queued, or that destroying the banner raises,
    // finds the token expired and never reaches a half-destroyed instance.
    alive_.reset();
    if (bannerView) bannerView->Destroy();
}

// Wraps a handler for use as a network callback. The caller names Args explicitly; type_identity_t
// keeps the handler out of deduction, so a plain lambda converts to std::function.
template <class... Args>
std::function<void(const Args&...)> AdsManagerImpl_GoogleAds_Basic::OnMain(
    std::type_identity_t<std::function<void(AdsManagerImpl_GoogleAds_Basic&, const Args&...)>> handler) {
    std::weak_ptr<AdsManagerImpl_GoogleAds_Basic*> weak = alive_;
    return [weak, handler = std::move(handler)](const Args&... args) {
        // Copied: the network's thread must not share the arguments with the main thread.
        MainThread::Post([weak, handler, args...] {
            // The token is locked here, when the task runs, and not when the event arrives: the
            // instance may be destroyed while the task waits in the queue.
            if (auto self = weak.lock()) handler(**self, args...);
        });
    };
}

// Null when the environment has no network function or that function returns null; callers test
// the result before using it.
MobileAds* AdsManagerImpl_GoogleAds_Basic::Network() { return Env().Network ? Env().Network() : nullptr; }

int32_t AdsManagerImpl_GoogleAds_Basic::GetCurrentTimestamp() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Env().UtcNow().time_since_epoch()).count();
    return static_cast<int32_t>(seconds);
}

// ---- start-up ----

void AdsManagerImpl_GoogleAds_Basic::Init() {
    // Starts the wait before the first interstitial. It is set before the network test, as are the
    // unit ids, which the requests made on completion depend on.
    session_start_time = GetCurrentTimestamp();
    setAdUnitId();
    MobileAds* network = Network();
    if (!network) {
        Log::Info(TAG + ".Init no ad network is installed; adverts stay off");
        return;
    }
    network->SetiOSAppPauseOnBackground(true);
    // Applied before Initialize, so the child-directed setting is already in force when the
    // network starts up and before any advert is requested.
    if (Env().GetValueBoolean(C::RCKEY_NS_AD_TAG_FOR_CHILDREN)) network->SetRequestConfiguration(BaseConfiguration());
    // Completion comes later through the main thread queue; until then no advert is requested.
    network->Initialize(
        OnMain<InitializationStatus>([](AdsManagerImpl_GoogleAds_Basic& self, const InitializationStatus& status) {
            self.HandleInitializationComplete(status);
        }));
}

void AdsManagerImpl_GoogleAds_Basic::HandleInitializationComplete(const InitializationStatus& status) {
    // Logging only: an adapter that is not ready does not hold back the requests below.
    for (const AdapterStatus& adapter : status) {
        Log::Info("MobileAds.Initialize Adapter: " + adapter.name +
                  (adapter.state == AdapterStatus::State::NotReady ? " not ready." : " is initialized."));
    }
    // Must come before the requests, so that the first adverts are already asked for with the test
    // devices registered.
    setTestDeviceId();
    RequestBanner();
    RequestInterstitial();
    RequestRewarded();
    RequestAppOpenAd();
    // Means that start-up is over and the requests are issued, not that an advert has arrived;
    // readiness is asked per kind.
    initFinised = true;
}

// Copies the remote ids into members. Later reloads use these copies, so a remote value that
// changes afterwards has no effect until this runs again.
void AdsManagerImpl_GoogleAds_Basic::setAdUnitId() {
    Log::Info(TAG + ".setAdUnitId");
    bannerUnitId = Env().GetValueStr(C::RCKEY_NS_AD_BANNER_ID);
    interstitialAdUnitId = Env().GetValueStr(C::RCKEY_NS_AD_INTERSTITIAL_ID);
    rewardedAdUnitId = Env().GetValueStr(C::RCKEY_NS_AD_REWARDED_ID);
    appopenAdUnitId = Env().GetValueStr(C::RCKEY_NS_AD_APPOPENAD_ID);
}

// The common base of both configurations sent to the network. With the child-directed switch off
// it is a default configuration; with it on, the content rating is limited to G as well.
RequestConfiguration AdsManagerImpl_GoogleAds_Basic::BaseConfiguration() {
    RequestConfiguration config;
    if (Env().GetValueBoolean(C::RCKEY_NS_AD_TAG_FOR_CHILDREN)) {
        config.tagForChildDirectedTreatment = TagForChildDirectedTreatment::True;
        config.maxAdContentRating = MaxAdContentRating::G;
    }
    return config;
}

void AdsManagerImpl_GoogleAds_Basic::setTestDeviceId() {
    // A configuration replaces the one before: the child-directed switch goes with the devices.
    RequestConfiguration config = BaseConfiguration();
    config.testDeviceIds = {KovraAppInfo::ANDROID_GOOGLE_TEST_DEVICE_ID, KovraAppInfo::IOS_GOOGLE_TEST_DEVICE_ID};
    if (MobileAds* network = Network()) network->SetRequestConfiguration(config);
}

// ---- banner ----

void AdsManagerImpl_GoogleAds_Basic::RequestBanner() {
    Log::Info(TAG + ".RequestBanner banner_id=" + bannerUnitId);
    // With banners switched off this returns before touching an existing view, so it does not
    // remove one.
    if (!Env().GetValueBoolean(C::RCKEY_NS_AD_BANNER_ENABLED)) return;
    // The old view is destroyed before a new one is made, so two banners never overlap on the
    // screen through this member.
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    // Compared in lower case, so "Smart_Banner" matches. An empty or unknown name keeps the
    // standard banner size, and a position other than "top" means bottom.
    std::string sizeName = Lower(Env().GetValueStr(C::RCKEY_NS_AD_BANNER_SIZE));
    AdSize size = AdSize::Banner();
    if (sizeName == "smart_banner") size = AdSize::SmartBanner();
    else if (sizeName == "adaptive_banner") size = AdSize::AnchoredAdaptiveCurrentOrientation(AdSize::FULL_WIDTH);
    AdPosition position =
        Lower(Env().GetValueStr(C::RCKEY_NS_AD_BANNER_POSITION)) == "top" ? AdPosition::Top : AdPosition::Bottom;
    MobileAds* network = Network();
    if (!network) return;
    bannerView = network->CreateBannerView(bannerUnitId, size, position);
    using Self = AdsManagerImpl_GoogleAds_Basic;
    // Handlers are added before LoadAd, so a quick answer from the network cannot be missed.
    bannerView->OnBannerAdLoaded.Add(OnMain<>([](Self& s) { s.HandleBannerAdLoaded(); }));
    bannerView->OnAdImpressionRecorded.Add(OnMain<>([](Self& s) { s.HandleBannerAdImpressionRecorded(); }));
    bannerView->OnAdClicked.Add(OnMain<>([](Self& s) { s.HandleBannerAdClicked(); }));
    bannerView->OnBannerAdLoadFailed.Add(
        OnMain<AdError>([](Self& s, const AdError& e) { s.HandleBannerAdFailedToLoad(e); }));
    bannerView->OnAdFullScreenContentOpened.Add(OnMain<>([](Self& s) { s.HandleBannerAdOpened(); }));
    bannerView->OnAdFullScreenContentClosed.Add(OnMain<>([](Self& s) { s.HandleBannerAdClosed(); }));
    bannerView->LoadAd(CreateAdmobAdRequest());
}

void AdsManagerImpl_GoogleAds_Basic::ShowBannerAd() {
    // Without a view the call does nothing and is not remembered for a banner created later.
    if (bannerView) bannerView->Show();
}

void AdsManagerImpl_GoogleAds_Basic::HideBannerAd() {
    if (bannerView) bannerView->Hide();
}

// Unlike HideBannerAd this gives up the view, so showing a banner again needs a new RequestBanner.
void AdsManagerImpl_GoogleAds_Basic::RemoveBanner() {
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView.reset();
}

void AdsManagerImpl_GoogleAds_Basic::HandleBannerAdLoaded() {
    // The view is tested again because this runs from the queue: RemoveBanner may have cleared it
    // since the event was raised.
    Log::Info(TAG + ".HandleBannerAdLoaded event received response:" +
              ResponseText(bannerView ? bannerView->GetResponseInfo() : std::nullopt));
}
void AdsManagerImpl_GoogleAds_Basic::HandleBannerAdImpressionRecorded() {
    Log::Info(TAG + ".HandleBannerAdImpressionRecorded event received");
}
void AdsManagerImpl_GoogleAds_Basic::HandleBannerAdFailedToLoad(const AdError& error) {
    Log::Info(TAG + ".HandleBannerAdFailedToLoad event received with message: " + error.message);
}
void AdsManagerImpl_GoogleAds_Basic::HandleBannerAdOpened() { Log::Info(TAG + ".HandleBannerAdOpened event received"); }
void AdsManagerImpl_GoogleAds_Basic::HandleBannerAdClosed() { Log::Info(TAG + ".HandleBannerAdClosed event received"); }
void AdsManagerImpl_GoogleAds_Basic::HandleBannerAdClicked() {
    Log::Info(TAG + ".HandleBannerAdClicked event received");
    Env().LogSimpleEvent(C::EVENT_NS_AD_CLICK);
    // Besides the analytics event, the click goes to the facade, which keeps the click count.
    // App-open clicks are logged under the same event but are not passed on.
    AdsManager::Instance()->addClickCount();
}

// ---- interstitial ----

bool AdsManagerImpl_GoogleAds_Basic::IsInterstitialLoaded() { return interstitialAd && interstitialAd->CanShowAd(); }

void AdsManagerImpl_GoogleAds_Basic::RequestInterstitial() {
    Log::Info(TAG + ".RequestInterstitial interstitialAdUnitId=" + interstitialAdUnitId);
    // An advert that can still be shown is kept, so a repeated call does not throw it away.
    if (IsInterstitialLoaded()) return;
    MobileAds* network = Network();
    if (!network) return;
    network->LoadInterstitial(
        interstitialAdUnitId, CreateAdmobAdRequest(),
        OnMain<std::shared_ptr<InterstitialAd>, std::optional<AdError>>([](AdsManagerImpl_GoogleAds_Basic& self,
                                                                           const std::shared_ptr<InterstitialAd>& ad,
                                                                           const std::optional<AdError>& error) {
            using Self = AdsManagerImpl_GoogleAds_Basic;
            // Success needs an advert and no error. A null advert without an error is handled too,
            // with a default AdError standing in for the missing one.
            if (!ad || error) {
                AdError e = error.value_or(AdError{});
                Log::Error("interstitial ad failed to load an ad with error : " +
                           (error ? e.ToString() : std::string()));
                self.HandleOnInterstitialAdFailedToLoad(e);
                return;
            }
            self.HandleOnInterstitialAdLoaded();
            self.interstitialAd = ad;
            // Wrapped in OnMain again: this code is on the main thread, but the advert's later
            // events need their own way there.
            ad->OnAdFullScreenContentOpened.Add(self.OnMain<>([](Self& s) { s.HandleOnInterstitialAdOpened(); }));
            ad->OnAdFullScreenContentClosed.Add(self.OnMain<>([](Self& s) { s.HandleOnInterstitialAdClosed(); }));
        }));
}

// Shows an interstitial only after two waits have passed and when one is ready; otherwise it
// returns without telling the caller. With a session start of 1000 and a first wait of 60, a call
// at 1059 returns and one at 1060 goes on. If that one shows and the next wait is 30, the
// following one may show from 1090.
void AdsManagerImpl_GoogleAds_Basic::ShowInterstitial(const std::string& ad_unit_name, const std::string& location) {
    Log::Info(TAG + ".ShowInterstitial ad_unit_name=" + ad_unit_name);
    // A C++ reference is never null: the null-name stop of the rule has nothing to test here.
    int32_t now = GetCurrentTimestamp();
    Log::Info("curtime=" + std::to_string(now) + " ,session_start_time=" + std::to_string(session_start_time));
    // Widened, so a large remote value cannot overflow the sum.
    if (int64_t{now} < int64_t{session_start_time} + Env().GetValueInt(C::RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC))
        return;
    Log::Info("curtime=" + std::to_string(now) + " ,last_inter_show_time=" + std::to_string(last_inter_show_time));
    if (int64_t{now} < int64_t{last_inter_show_time} + Env().GetValueInt(C::RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC))
        return;
    if (!interstitialAd) return;
    if (interstitialAd->CanShowAd()) {
        // Stamped before Show, so the interval runs from the moment of showing and not from the
        // close.
        last_inter_show_time = now;
        currentInterstitialAdunitName = ad_unit_name;
        currentInterstitialLocation = location;
        interstitialAd->Show();
    } else {
        // A held advert that can no longer be shown is replaced for a later call; this call shows
        // nothing.
        RequestInterstitial();
    }
}

void AdsManagerImpl_GoogleAds_Basic::HandleOnInterstitialAdLoaded() {
    Log::Info(TAG + ".HandleOnInterstitialAdLoaded event received");
}
void AdsManagerImpl_GoogleAds_Basic::HandleOnInterstitialAdFailedToLoad(const AdError& error) {
    Log::Info(TAG + ".HandleOnInterstitialAdFailedToLoad event received with message: " + error.message);
}
void AdsManagerImpl_GoogleAds_Basic::HandleOnInterstitialAdOpened() {
    Log::Info(TAG + ".HandleOnInterstitialAdOpened event received");
}
void AdsManagerImpl_GoogleAds_Basic::HandleOnInterstitialAdClosed() {
    Log::Info(TAG + ".HandleOnInterstitialAdClosed event received");
    Log::Info(TAG + ".HandleOnInterstitialAdClosed event received from this.interstitialAd");
    // An interstitial can be shown only once, so the next is loaded as soon as this one closes.
    RequestInterstitial();
}

// ---- rewarded ----

void AdsManagerImpl_GoogleAds_Basic::RequestRewarded() {
    Log::Info(TAG + ".RequestRewarded rewardedAdUnitId=" + rewardedAdUnitId);
    // Unlike RequestInterstitial, this discards the held advert even if it could still be shown.
    if (rewardedAd) {
        rewardedAd->Destroy();
        rewardedAd.reset();
    }
    // Created only once, so registered listeners survive the reload after each video. They are
    // also made before the network test, since setVideoRewardedListener drops its listener while
    // the list is missing.
    if (!videoRewarded) videoRewarded = std::make_unique<Callbacks>();
    if (!videoRewardLoaded) videoRewardLoaded = std::make_unique<Callbacks>();
    if (!videoRewardFailToLoad) videoRewardFailToLoad = std::make_unique<Callbacks>();
    MobileAds* network = Network();
    if (!network) return;
    network->LoadRewarded(
        rewardedAdUnitId, CreateAdmobAdRequest(),
        OnMain<std::shared_ptr<RewardedAd>, std::optional<AdError>>([](AdsManagerImpl_GoogleAds_Basic& self,
                                                                       const std::shared_ptr<RewardedAd>& ad,
                                                                       const std::optional<AdError>& error) {
            using Self = AdsManagerImpl_GoogleAds_Basic;
            if (!ad || error) {
                Log::Error("Rewarded ad failed to load an ad with error : " +
                           (error ? error->ToString() : std::string()));
                return;
            }
            Log::Info("Rewarded ad loaded with response : " + ResponseText(ad->GetResponseInfo()));
            // Stored before the loaded callbacks run, so a callback that asks IsRewardedAdReady is
            // answered from the new advert.
            self.rewardedAd = ad;
            self.HandleRewardedAdLoaded();
            ad->OnAdFullScreenContentOpened.Add(self.OnMain<>([](Self& s) { s.HandleRewardedAdOpening(); }));
            ad->OnAdFullScreenContentClosed.Add(self.OnMain<>([](Self& s) { s.HandleRewardedAdClosed(); }));
            ad->OnAdFullScreenContentFailed.Add(
                self.OnMain<AdError>([](Self& s, const AdError& e) { s.HandleRewardedAdFailedToShow(e); }));
        }));
}

bool AdsManagerImpl_GoogleAds_Basic::IsRewardedAdReady() { return rewardedAd && rewardedAd->CanShowAd(); }

void AdsManagerImpl_GoogleAds_Basic::setVideoRewardedListener(std::function<void()> call) {
    if (!videoRewarded) return;  // before the first rewarded request: dropped
    // There is one listener at a time: a new one replaces the last. An empty function is accepted
    // and skipped when the reward comes, which in effect removes the listener.
    videoRewarded->clear();
    videoRewarded->push_back(std::move(call));
}

void AdsManagerImpl_GoogleAds_Basic::ShowRewardedAd(const std::string& location) {
    Log::Info(TAG + ".ShowRewardedAd");
    if (!rewardedAd || !rewardedAd->CanShowAd()) return;
    // Kept in a member because the reward arrives later, in a separate task that has to log the
    // same location.
    currentRewardedLocation = location;
    rewardedAd->Show(OnMain<Reward>([](AdsManagerImpl_GoogleAds_Basic& self, const Reward& reward) {
        Log::Info("Rewarded ad rewarded the user. Type: " + reward.type + ", amount: " + AmountText(reward.amount) +
                  ".");
        self.HandleUserEarnedReward(reward);
    }));
    // Logged once the show is requested, without waiting for the opened event.
    Env().LogNormalEvent(C::EVENT_NS_AD_SHOW_REWARDED, "location", currentRewardedLocation);
}

void AdsManagerImpl_GoogleAds_Basic::HandleRewardedAdLoaded() {
    Log::Info(TAG + ".HandleRewardedAdLoaded event received");
    // Copied: a callback may register another.
    if (videoRewardLoaded)
        for (auto call : Callbacks(*videoRewardLoaded))
            if (call) call();
}
void AdsManagerImpl_GoogleAds_Basic::HandleRewardedAdOpening() {
    Log::Info(TAG + ".HandleRewardedAdOpening event received");
}
void AdsManagerImpl_GoogleAds_Basic::HandleRewardedAdClosed() {
    Log::Info(TAG + ".HandleRewardBasedVideoClosed event received");
    RequestRewarded();
}
void AdsManagerImpl_GoogleAds_Basic::HandleRewardedAdFailedToShow(const AdError& error) {
    Log::Info(TAG + ".HandleRewardedAdFailedToShow event received with message: " + error.message);
    // A failed show also gives up the advert and loads another, just as a close does.
    RequestRewarded();
}

void AdsManagerImpl_GoogleAds_Basic::HandleUserEarnedReward(const Reward&) {
    Log::Info(TAG + ".HandleUserEarnedReward");
    Env().LogNormalEvent(C::EVENT_NS_AD_EARN_REWARDED, "location", currentRewardedLocation);
    // Restarts the interstitial interval: with a next wait of 60, a reward at 500 blocks
    // interstitials until 560. It is set before the listener runs, so an interstitial requested by
    // the listener already meets the new wait.
    last_inter_show_time = GetCurrentTimestamp();
    // Copied: the callback may replace itself (a new listener for the next video).
    if (videoRewarded)
        for (auto call : Callbacks(*videoRewarded))
            if (call) call();
}

// ---- app-open ----

void AdsManagerImpl_GoogleAds_Basic::RequestAppOpenAd() {
    // DestroyAppOpenAd leaves the status at Uninitialized, so Loading has to be set after it.
    if (appOpenAd) DestroyAppOpenAd();
    appOpenAdStatus = AppOpenAdStatus::Loading;
    MobileAds* network = Network();
    if (!network) return;
    network->LoadAppOpen(appopenAdUnitId, CreateAdmobAdRequest(),
                         OnMain<std::shared_ptr<AppOpenAd>, std::optional<AdError>>(
                             [](AdsManagerImpl_GoogleAds_Basic& self, const std::shared_ptr<AppOpenAd>& ad,
                                const std::optional<AdError>& error) {
                                 if (error) {
                                     Log::Info("AppOpenAd load failed. error =" + error->message);
                                     self.appOpenAdStatus = AppOpenAdStatus::LoadFailed;
                                     return;
                                 }
                                 if (!ad) {
                                     Log::Info("AppOpenAd load failed. ad = null");
                                     self.appOpenAdStatus = AppOpenAdStatus::LoadFailed;
                                     return;
                                 }
                                 Log::Info("AppOpenAd load success ");
                                 self.appOpenAd = ad;
                                 // The lifetime counts from the arrival of the advert here, not
                                 // from the request, and on the local clock that ShowAppOpenAd
                                 // compares with.
                                 self.appOpenAdExpireTime = Env().LocalNow() + self.APP_OPEN_AD_TIMEOUT;
                                 self.RegisterAppOpenAdEventHandlers(ad);
                                 // Set last, when the advert, its expiry and its handlers are all
                                 // in place.
                                 self.appOpenAdStatus = AppOpenAdStatus::Ready;
                             }));
}

void AdsManagerImpl_GoogleAds_Basic::DestroyAppOpenAd() {
    if (appOpenAd) {
        Log::Info("Destroying AppOpenAd.");
        appOpenAd->Destroy();
        appOpenAd.reset();
    }
    // Reset even when no advert was held, so the status never outlives the advert it described.
    appOpenAdStatus = AppOpenAdStatus::Uninitialized;
}

void AdsManagerImpl_GoogleAds_Basic::RegisterAppOpenAdEventHandlers(const std::shared_ptr<AppOpenAd>& ad) {
    // The paid, impression, click and failure handlers use nothing of the instance, so they are
    // posted to the main thread without it; opened and closed act on the instance.
    ad->OnAdPaid.Add([](const AdValue& value) {
        // Captured by value, because the reference may no longer be valid when the main thread
        // runs the task.
        MainThread::Post([value] {
            Log::Info("AppOpenAd paid " + std::to_string(value.valueMicros) + " " + value.currencyCode + ".");
        });
    });
    ad->OnAdImpressionRecorded.Add([] { MainThread::Post([] { Log::Info("AppOpenAd recorded an impression."); }); });
    ad->OnAdClicked.Add([] {
        MainThread::Post([] {
            Log::Info("AppOpenAd was clicked.");
            Env().LogSimpleEvent(C::EVENT_NS_AD_CLICK);
        });
    });
    using Self = AdsManagerImpl_GoogleAds_Basic;
    ad->OnAdFullScreenContentOpened.Add(OnMain<>([](Self& s) {
        Log::Info("AppOpenAd full screen content opened.");
        s.appOpenAdStatus = AppOpenAdStatus::Showing;
    }));
    ad->OnAdFullScreenContentClosed.Add(OnMain<>([](Self& s) {
        Log::Info("AppOpenAd full screen content closed.");
        s.appOpenAdStatus = AppOpenAdStatus::Closed;
        // The request destroys the shown advert and sets the status to Loading at once, so code
        // that polls the status afterwards sees Loading and not Closed.
        s.RequestAppOpenAd();
    }));
    ad->OnAdFullScreenContentFailed.Add([](const AdError& error) {
        MainThread::Post(
            [error] { Log::Error("AppOpenAd failed to open full screen content with error : " + error.ToString()); });
    });
}

void AdsManagerImpl_GoogleAds_Basic::ShowAppOpenAd() {
    // The expiry is read only when an advert is held, since both are set together on load. The
    // comparison is strict: at the exact expiry time the advert is already refused.
    if (appOpenAd && appOpenAd->CanShowAd() && Env().LocalNow() < appOpenAdExpireTime) {
        Log::Info("Showing AppOpenAd.");
        appOpenAd->Show();
        return;
    }
    Log::Error("AppOpenAd is not ready yet.");
}

}  // namespace kovra
