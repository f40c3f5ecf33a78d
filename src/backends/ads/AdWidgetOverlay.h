// Draws the ad network's screen with the engine's UI widgets, on a persistent canvas above every
// other: the banners at the top or bottom in their size (density-independent pixels scaled by
// the screen's density), and a full-screen advert with its picture or video, its close button
// and, for a rewarded video, the countdown to the reward. Taps go back to the screen (click,
// close). Windowed runs install one; tests may too, since headless runs keep the UI model.
// Main thread only.
#pragma once

#include <vector>

#include "backends/ads/AdScreen.h"
#include "platform/object.h"

namespace kovra {

class AdWidgetOverlay : public AdOverlay {
public:
    explicit AdWidgetOverlay(AdScreen& screen) : screen_(screen) {}
    ~AdWidgetOverlay() override;
    void Update(const FullScreenView& fullScreen, const std::vector<AdBanner::View>& banners) override;
    Object* PointerRoot() override { return fullScreen_.Get(); }
    bool CreativeShown() override;

    // Screen pixels per density-independent pixel: the short side of the window counts as 360 dp,
    // as a phone held either way; never below 1.
    static float Density(int width, int height);
    // A banner's size in screen pixels on a screen of this size.
    static Vec2 BannerPixels(const AdSize& size, int width, int height);

private:
    struct BannerWidget {
        ObjectRef bar;
        ObjectRef picture;
        std::string shownFile;
    };
    void EnsureRoot();
    void UpdateBanners(const std::vector<AdBanner::View>& banners, bool underFullScreen);
    void UpdateFullScreen(const FullScreenView& view);

    AdScreen& screen_;
    ObjectRef root_;
    ObjectRef fullScreen_, picture_, video_, closeButton_, countdown_;
    std::vector<BannerWidget> banners_;
    const AdCreative* shownCreative_ = nullptr;  // the full-screen creative the widgets show
    unsigned shownSerial_ = 0;
    bool videoEnded_ = false;
    int shownLabel_ = -2;  // the countdown the label shows (-1: a plain "Ad")
};

}  // namespace kovra
