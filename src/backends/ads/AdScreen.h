// The main-thread side of the network: the one full-screen advert on screen (its playback time,
// quartiles, close button, reward and close), the banners to draw, and what a person does to
// them (close, click, watch to the end). A persistent engine object calls Tick once per frame,
// first advancing the network's manual clock in headless runs. While a full-screen advert shows,
// the game clock stands still. Main thread only; events go out through the network's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/ads/AdBanner.h"
#include "backends/ads/AdCreative.h"
#include "backends/ads/VastMacros.h"
#include "platform/ads_sdk.h"
#include "platform/object.h"

namespace kovra {

struct AdNetworkCore;

// Draws what the screen holds; the window frontend installs one, headless runs have none.
class AdOverlay {
public:
    virtual ~AdOverlay() = default;
    struct FullScreenView {
        bool showing = false;
        AdFormat format = AdFormat::Interstitial;
        const AdCreative* creative = nullptr;
        double elapsed = 0;
        bool closeShown = false;
        int countdown = 0;    // rewarded: whole seconds until the reward, 0 once earned
        unsigned serial = 0;  // changes with every creative shown (the next ad of a pod too)
    };
    virtual void Update(const FullScreenView& fullScreen, const std::vector<AdBanner::View>& banners) = 0;
    // The widgets of the full-screen advert, the only ones a tap reaches while it shows.
    virtual Object* PointerRoot() { return nullptr; }
    // The full-screen creative's first frame is on screen (a picture at once, a video once
    // decoded): its impression is counted then.
    virtual bool CreativeShown() { return true; }
};

class AdScreen {
public:
    AdScreen(AdNetworkCore& core, bool autoViewer);
    ~AdScreen();

    // Starts showing a loaded advert, or raises its failed-to-show event.
    void Present(std::shared_ptr<FullScreenAd> ad, AdFormat format, const AdCreative& creative,
                 std::function<void(const Reward&)> onReward);
    void AddBanner(const std::shared_ptr<AdBanner>& banner);
    void Tick(double unscaledSeconds);
    // Makes sure the persistent object that drives Tick exists (it goes with an engine restart).
    void EnsureDriver(const std::weak_ptr<AdNetworkCore>& core);
    void SetOverlay(std::unique_ptr<AdOverlay> overlay) { overlay_ = std::move(overlay); }

    // What a person does. Close before the close button shows closes as soon as it shows.
    // False when there is nothing to act on.
    bool Close();
    bool Click();
    bool Complete();
    // A tap on the banner drawn at `index` of Banners().
    void ClickBanner(size_t index);
    // The player could not play the video on screen: its Error addresses get 405 and the advert
    // closes without a reward.
    void PlaybackFailed(const std::string& why);

    bool ShowingFullScreen() const { return showing_.ad != nullptr; }
    const AdOverlay::FullScreenView& FullScreen() const { return view_; }
    const std::vector<AdBanner::View>& Banners() const { return bannerViews_; }

private:
    struct Showing {
        std::shared_ptr<FullScreenAd> ad;
        AdFormat format = AdFormat::Interstitial;
        AdCreative creative;
        std::function<void(const Reward&)> onReward;
        double elapsed = 0;
        int quartiles = 0;         // tracking events sent: 1 first quartile ... 4 complete
        double progressSent = -1;  // progress offsets up to here are sent
        bool impressed = false;
        std::vector<AdCreative> pod;  // the pod's ads still to show after this one
        double waitedForFrame = 0;
        bool completed = false;
        bool closePending = false;
        float timeScale = 1;  // restored on close
    };
    bool IsVideo() const { return showing_.creative.kind == AdCreative::Kind::Video; }
    double Duration() const;
    bool CloseShown() const;
    void Advance(double seconds);
    void End(bool failed = false);
    void NextInPod();
    void Impression();
    VastMacroValues Moment() const;  // the macros of this moment of the show
    void Fail(const std::shared_ptr<FullScreenAd>& ad, const std::string& why, int vastCode,
              const AdCreative& creative);
    void UpdateView();
    void HoldPointer(bool held);

    AdNetworkCore& core_;
    const bool autoViewer_;
    Showing showing_;
    AdOverlay::FullScreenView view_;
    unsigned serial_ = 0;
    std::vector<std::weak_ptr<AdBanner>> banners_;
    std::vector<AdBanner::View> bannerViews_;  // reused each frame
    std::unique_ptr<AdOverlay> overlay_;
    ObjectRef driver_;
};

}  // namespace kovra
