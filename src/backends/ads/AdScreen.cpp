#include "backends/ads/AdScreen.h"

#include <cmath>

#include "backends/ads/AdNetworkCore.h"
#include "backends/ads/VastDocument.h"
#include "engine/Backends.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/runtime.h"

namespace kovra {

namespace {

// Drives the screen from the engine's frames; lives on a persistent object of its own.
class AdScreenDriver final : public Component {
public:
    // Weak, because the object survives scene changes and must not keep the core alive by itself.
    std::weak_ptr<AdNetworkCore> core;
    void OnFrame() override {
        if (auto c = core.lock()) {
            // Made in the splash, this runs before the level's components: the back key is taken
            // while an advert covers the game (closing it once its close button shows), so it
            // cannot close the game's popups or quit from under the advert.
            if (c->screen->ShowingFullScreen() && Input::BackPressed()) {
                Input::ConsumeBack();
                // Close remembers a request made too early, so without this test an early back
                // press would close the advert by itself once the button appears.
                if (c->screen->FullScreen().closeShown) c->screen->Close();
            }
            // Unscaled time, because the game's time scale is 0 while an advert shows; scaled time
            // would never reach the close button.
            double dt = Time::UnscaledDeltaTime();
            c->worker->Advance(dt);
            c->screen->Tick(dt);
        }
    }
};

constexpr double MISSING_DURATION_SECONDS = 15;  // a video whose document gives no Duration
constexpr int VERIFICATION_NOT_SUPPORTED = 2;    // [REASON] of verificationNotExecuted
constexpr double FIRST_FRAME_LIMIT_SECONDS = 5;  // a creative not on screen by then has failed
// Indexed by showing_.quartiles, the number of quarters already reported.
const char* const QUARTILES[] = {"firstQuartile", "midpoint", "thirdQuartile", "complete"};

}  // namespace

AdScreen::AdScreen(AdNetworkCore& core, bool autoViewer) : core_(core), autoViewer_(autoViewer) {}

AdScreen::~AdScreen() {
    if (ShowingFullScreen()) HoldPointer(false);  // the game has its pointer back
    if (Object* o = driver_.Get()) Destroy(o);
}

// Called before each load and banner creation; it does nothing while the driver object exists and
// makes a new one if it is gone.
void AdScreen::EnsureDriver(const std::weak_ptr<AdNetworkCore>& core) {
    if (driver_.Get()) return;
    Object* object = CreateObject("AdNetworkScreen");
    object->MarkPersistent();
    object->AddComponent<AdScreenDriver>()->core = core;
    driver_ = object;
}

double AdScreen::Duration() const {
    if (!IsVideo()) return 0;
    return showing_.creative.durationSeconds > 0 ? showing_.creative.durationSeconds : MISSING_DURATION_SECONDS;
}

bool AdScreen::CloseShown() const {
    if (!ShowingFullScreen()) return false;
    // A linear advert is skippable only with a skipoffset, and only from there on.
    const double skip = showing_.creative.skipOffsetSeconds;
    return !IsVideo() || showing_.completed || (skip >= 0 && showing_.elapsed >= skip);
}

void AdScreen::Fail(const std::shared_ptr<FullScreenAd>& ad, const std::string& why, int vastCode,
                    const AdCreative& creative) {
    Log::Info("AdNetwork: a " + std::string(creative.kind == AdCreative::Kind::Video ? "video" : "picture") +
              " advert failed to show: " + why);
    if (vastCode) {
        VastMacroValues values;
        values.errorCode = vastCode;
        values.assetUri = creative.assetUri;
        core_.Track(creative.errors, values);
    }
    AdError error{AdError::INTERNAL_ERROR, "kovra.ads." + core_.transport->AdapterName(), why};
    core_.worker->Post([ad, error] { ad->OnAdFullScreenContentFailed.Raise(error); });
}

void AdScreen::Present(std::shared_ptr<FullScreenAd> ad, AdFormat format, const AdCreative& creative,
                       std::function<void(const Reward&)> onReward) {
    if (ShowingFullScreen()) return Fail(ad, "another full-screen advert is showing", 0, creative);
    if (core_.settings.showFailure)
        return Fail(ad, "show failure (adNetwork.showFailure)", VastError::MEDIA_DISPLAY, creative);
    if (autoViewer_ && core_.settings.headlessOutcome == AdNetworkSettings::HeadlessOutcome::FailToShow)
        return Fail(ad, "the viewer's outcome is fail_to_show", VastError::MEDIA_DISPLAY, creative);
    showing_ = Showing{};
    showing_.ad = ad;
    showing_.format = format;
    showing_.creative = creative;
    showing_.pod = std::move(showing_.creative.podNext);
    showing_.creative.podNext.clear();
    ++serial_;
    showing_.onReward = std::move(onReward);
    showing_.timeScale = Time::TimeScale();
    Time::SetTimeScale(0);
    if (AudioSystem* audio = Backends::Audio()) audio->SetOneShotsPaused(true);
    Log::Info(std::string("AdNetwork: showing the ") + AdFormatName(format) + " advert \"" + creative.title + "\" (" +
              (IsVideo() ? "video, " + FormatFloat(static_cast<float>(Duration())) + " s" : std::string("picture")) +
              ")");
    core_.worker->Post([ad] { ad->OnAdFullScreenContentOpened.Raise(); });
    UpdateView();
    HoldPointer(true);
}

VastMacroValues AdScreen::Moment() const {
    VastMacroValues values;
    values.assetUri = showing_.creative.assetUri;
    values.adPlayheadSeconds = IsVideo() ? showing_.elapsed : -2;
    return values;
}

void AdScreen::Impression() {
    // Counted when the creative's first frame is on screen, not when the advert opens.
    showing_.impressed = true;
    const AdCreative& c = showing_.creative;
    VastMacroValues values = Moment();
    core_.Track(c.impressions, values);
    core_.TrackEvent(c, "creativeView", values);
    if (IsVideo()) core_.TrackEvent(c, "start", values);
    VastMacroValues verification = values;
    verification.reason = VERIFICATION_NOT_SUPPORTED;
    core_.TrackEvent(c, "verificationNotExecuted", verification);
    auto ad = showing_.ad;
    double cpm = c.priceCpm;
    std::string currency = c.priceCurrency;
    core_.worker->Post([ad, cpm, currency] {
        ad->OnAdImpressionRecorded.Raise();
        // Per impression: a thousandth of the CPM, in micro-units.
        if (cpm > 0) ad->OnAdPaid.Raise(AdValue{static_cast<int64_t>(std::llround(cpm * 1000.0)), currency});
    });
}

void AdScreen::HoldPointer(bool held) {
    if (held) Backends::CapturePointer(overlay_ ? overlay_->PointerRoot() : nullptr);
    else Backends::ReleasePointer();
}

void AdScreen::AddBanner(const std::shared_ptr<AdBanner>& banner) {
    // Forget banners that are gone, so a level that makes a new one each load does not grow this.
    std::erase_if(banners_, [](const std::weak_ptr<AdBanner>& b) { return b.expired(); });
    banners_.push_back(banner);
}

void AdScreen::Advance(double seconds) {
    if (!ShowingFullScreen()) return;
    showing_.elapsed += seconds;
    if (!IsVideo() || showing_.completed) return;
    for (const auto& [offset, address] : showing_.creative.progress) {
        if (offset <= showing_.progressSent || offset > showing_.elapsed + 1e-9) continue;
        core_.Track({address}, Moment());
    }
    showing_.progressSent = showing_.elapsed + 1e-9;
    double duration = Duration();
    while (showing_.quartiles < 4 && showing_.elapsed + 1e-9 >= duration * (showing_.quartiles + 1) / 4.0) {
        core_.TrackEvent(showing_.creative, QUARTILES[showing_.quartiles], Moment());
        ++showing_.quartiles;
    }
    if (showing_.quartiles == 4 && !showing_.pod.empty()) return NextInPod();
    if (showing_.quartiles == 4) {
        showing_.completed = true;
        Log::Info("AdNetwork: the video played to its end");
        if (showing_.onReward) {
            // Raised before any close of this show: both go through the network's one queue.
            Reward reward{core_.settings.rewardType, core_.settings.rewardAmount};
            core_.worker->Post([onReward = showing_.onReward, reward] { onReward(reward); });
        }
    }
}

void AdScreen::Tick(double unscaledSeconds) {
    core_.screenWidth = Screen::Width();
    core_.screenHeight = Screen::Height();
    if (ShowingFullScreen()) {
        // A scene loaded under the advert (a retry's reload) may set its own time scale: that
        // is the one to restore, and the game stays held until the advert closes.
        if (Time::TimeScale() != 0) {
            showing_.timeScale = Time::TimeScale();
            Time::SetTimeScale(0);
        }
        HoldPointer(true);  // again after an engine restart, which made a new input state
        if (!showing_.impressed) {
            if (overlay_ && !overlay_->CreativeShown()) {
                showing_.waitedForFrame += unscaledSeconds;
                if (showing_.waitedForFrame >= FIRST_FRAME_LIMIT_SECONDS)
                    return PlaybackFailed("no frame of the creative could be shown");
                UpdateView();
                return;  // nothing on screen yet: the advert's time has not started
            }
            Impression();
        }
        Advance(unscaledSeconds);
        using Outcome = AdNetworkSettings::HeadlessOutcome;
        if (autoViewer_) {
            Outcome outcome = core_.settings.headlessOutcome;
            bool viewed = IsVideo() ? showing_.completed : showing_.elapsed >= core_.settings.pictureViewSeconds;
            if ((outcome == Outcome::Complete && viewed) || outcome == Outcome::CloseEarly)
                showing_.closePending = true;
        }
        if (showing_.closePending && CloseShown()) End();
    }
    bannerViews_.resize(banners_.size());
    for (size_t i = 0; i < banners_.size(); ++i) {
        if (auto b = banners_[i].lock()) b->Snapshot(bannerViews_[i]);
        else bannerViews_[i].drawn = bannerViews_[i].requested = false;
    }
    UpdateView();
}

void AdScreen::UpdateView() {
    view_.showing = ShowingFullScreen();
    view_.format = showing_.format;
    view_.creative = view_.showing ? &showing_.creative : nullptr;
    view_.elapsed = showing_.elapsed;
    view_.closeShown = CloseShown();
    view_.serial = serial_;
    view_.countdown = 0;
    if (view_.showing && showing_.format == AdFormat::Rewarded && IsVideo() && !showing_.completed)
        view_.countdown = static_cast<int>(std::ceil(Duration() - showing_.elapsed - 1e-9));
    if (overlay_) overlay_->Update(view_, bannerViews_);
}

void AdScreen::NextInPod() {
    // The next ad of the pod takes the screen: its own impression, quartiles and skip offset.
    Showing& s = showing_;
    s.creative = std::move(s.pod.front());
    s.pod.erase(s.pod.begin());
    s.elapsed = 0;
    s.quartiles = 0;
    s.progressSent = -1;
    s.completed = false;
    s.closePending = false;
    s.impressed = false;
    s.waitedForFrame = 0;
    ++serial_;
    Log::Info("AdNetwork: the pod goes on with \"" + s.creative.title + "\"");
    UpdateView();
}

void AdScreen::End(bool failed) {
    if (!failed && IsVideo() && !showing_.completed && !showing_.pod.empty()) {
        // A skip inside a pod skips that ad only.
        core_.TrackEvent(showing_.creative, "skip", Moment());
        return NextInPod();
    }
    Showing ended = std::move(showing_);
    showing_ = Showing{};
    Time::SetTimeScale(ended.timeScale);
    HoldPointer(false);
    if (AudioSystem* audio = Backends::Audio()) audio->SetOneShotsPaused(false);
    if (!failed) {
        VastMacroValues values;
        values.assetUri = ended.creative.assetUri;
        bool video = ended.creative.kind == AdCreative::Kind::Video;
        values.adPlayheadSeconds = video ? ended.elapsed : -2;
        // Only a real skip: the viewer closed a skippable video before its end.
        if (video && !ended.completed) core_.TrackEvent(ended.creative, "skip", values);
        if (video) core_.TrackEvent(ended.creative, "closeLinear", values);
        core_.TrackEvent(ended.creative, "close", values);
    }
    Log::Info(std::string("AdNetwork: the ") + AdFormatName(ended.format) + " advert was closed" +
              (ended.creative.kind == AdCreative::Kind::Video && !ended.completed ? " before its end" : ""));
    core_.worker->Post([ad = ended.ad] { ad->OnAdFullScreenContentClosed.Raise(); });
    UpdateView();
}

// Returns true when an advert is showing, even if it stays open for now: the request is kept, and
// Tick ends the show once the close button appears.
bool AdScreen::Close() {
    if (!ShowingFullScreen()) return false;
    showing_.closePending = true;
    if (CloseShown()) End();
    return true;
}

// Advances by the remaining time, which sends the outstanding quartiles and the reward through the
// normal path. The advert stays open until it is closed.
bool AdScreen::Complete() {
    if (!ShowingFullScreen()) return false;
    if (IsVideo() && !showing_.completed) Advance(Duration() - showing_.elapsed);
    UpdateView();
    return true;
}

void AdScreen::PlaybackFailed(const std::string& why) {
    if (!ShowingFullScreen() || showing_.completed) return;
    Log::Error("AdNetwork: the advert's video cannot be played (" + why + "); it is closed without a reward");
    VastMacroValues values;
    values.errorCode = VastError::MEDIA_DISPLAY;
    values.assetUri = showing_.creative.assetUri;
    values.adPlayheadSeconds = showing_.elapsed;
    core_.Track(showing_.creative.errors, values);
    // The file is at fault only when there is a decoder to blame it: a build without one keeps it.
    if (Backends::Video())
        core_.worker->Post(
            [core = core_.shared_from_this(), file = showing_.creative.file] { core->transport->Forget(file); });
    if (!showing_.pod.empty()) return NextInPod();
    End(true);
}

void AdScreen::ClickBanner(size_t index) {
    if (index >= banners_.size()) return;
    if (auto banner = banners_[index].lock()) banner->Click();
}

bool AdScreen::Click() {
    if (ShowingFullScreen()) {
        const AdCreative& c = showing_.creative;
        core_.Track(c.clickTracking, Moment());
        if (!c.clickThrough.empty()) App::OpenUrl(core_.Expanded(c.clickThrough, Moment()));
        core_.worker->Post([ad = showing_.ad] { ad->OnAdClicked.Raise(); });
        return true;
    }
    for (auto& weak : banners_) {
        auto banner = weak.lock();
        if (!banner) continue;
        AdBanner::View view;
        banner->Snapshot(view);
        if (view.drawn) {
            banner->Click();
            return true;
        }
    }
    return false;
}

}  // namespace kovra
