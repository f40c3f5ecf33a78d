/*
 * Keeps a persistent tree of UI widgets in step with the views that AdScreen hands over. Each
 * Update first makes sure the tree exists, then lays out the banner bars and reserves their screen
 * edges, and last fills or hides the full-screen panel. Most state is compared with what the
 * widgets already show, so pictures, videos and label text change only when their source does.
 * Control also runs the other way: button listeners and the video player's events call back into
 * the AdScreen, so that object must outlive the overlay.
 */
#include "backends/ads/AdWidgetOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/Backends.h"
#include "platform/reflect.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "platform/video.h"

namespace kovra {

namespace {

constexpr int OVERLAY_SORT_ORDER = 30000;  // above every authored canvas
// Scaled by Density: on a 1080 pixel wide portrait screen the density is 3, so the button is 120
// pixels square.
constexpr float CLOSE_BUTTON_DP = 40;
const Color BAR_COLOR{0.08f, 0.08f, 0.1f, 1};

// With sizeDelta at zero, anchors spread from {0, 0} to {1, 1} make the widget fill its parent,
// while anchors at a single point leave it with no size until SetSize gives it one.
Object* Widget(const std::string& name, Object* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot) {
    Object* o = CreateObject(name, parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = pivot;
    rect->sizeDelta = {0, 0};
    return o;
}

void SetSize(Object* o, Vec2 size) { o->GetComponent<RectTransform>()->sizeDelta = size; }

// A reference whose object is gone is ignored, and SetActive is called only on a real change of
// state.
void Show(const ObjectRef& ref, bool shown) {
    if (Object* o = ref.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
}

}  // namespace

// The widgets' listeners capture this overlay, so the tree goes with it. The reserved edges are
// handed back too, or the game's menus would keep clear of banners no longer drawn.
AdWidgetOverlay::~AdWidgetOverlay() {
    if (Object* o = root_.Get()) Destroy(o);
    Backends::ReserveScreenEdges(0, 0);
}

// For example, 1080 x 1920 gives 1080 / 360 = 3, and so does 1920 x 1080; 320 x 480 would give
// 0.89 and is held at 1.
float AdWidgetOverlay::Density(int width, int height) {
    return std::max(1.0f, static_cast<float>(std::min(width, height)) / 360.0f);
}

Vec2 AdWidgetOverlay::BannerPixels(const AdSize& size, int width, int height) {
    const float density = Density(width, height);
    const float widthDp = static_cast<float>(width) / density, heightDp = static_cast<float>(height) / density;
    switch (size.type) {
        case AdSize::Type::Standard: return {size.width * density, size.height * density};
        // At 1080 x 1920 the height is 640 dp, which picks 50 dp, so the banner is 1080 x 150
        // pixels.
        case AdSize::Type::SmartBanner: {
            // Full width; the height follows the screen's height.
            float h = heightDp <= 400 ? 32.0f : heightDp <= 720 ? 50.0f : 90.0f;
            return {static_cast<float>(width), h * density};
        }
        // A requested width is capped at the screen's. At 1080 x 1920 the full width is 360 dp:
        // 360 * 50 / 320 = 56.25 rounds to 56 dp, so 1080 x 168 pixels. A width of 600 dp would
        // give 94 and is cut to 90.
        case AdSize::Type::AnchoredAdaptive: {
            float w =
                size.width == AdSize::FULL_WIDTH ? widthDp : std::min<float>(static_cast<float>(size.width), widthDp);
            // The standard banner's shape at this width, kept between 50 and 90 dp high.
            float h = std::clamp(std::round(w * 50.0f / 320.0f), 50.0f, 90.0f);
            return {w * density, h * density};
        }
    }
    return {320 * density, 50 * density};
}

void AdWidgetOverlay::EnsureRoot() {
    if (root_.Get()) return;
    // Made again after an engine restart, which took the old objects with it.
    banners_.clear();
    // Forgetting the creative makes UpdateFullScreen fill the new, empty widgets even when the
    // same advert is still showing.
    shownCreative_ = nullptr;
    Object* root = CreateObject("AdNetworkOverlay");
    root->MarkPersistent();
    auto* rect = root->AddComponent<RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    root->AddComponent<Canvas>()->sortOrder = OVERLAY_SORT_ORDER;
    root_ = root;

    Object* full = Widget("FullScreenAd", root, {0, 0}, {1, 1}, {0.5f, 0.5f});
    auto* shade = full->AddComponent<Image>();
    shade->color = {0, 0, 0, 0.94f};  // takes every tap meant for the game below
    Object* picture = Widget("Creative", full, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f});
    picture->AddComponent<Image>()->preserveAspect = true;
    picture->AddComponent<Button>()->AddClickListener([this] { screen_.Click(); });
    Object* video = Widget("CreativeVideo", full, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f});
    video->AddComponent<RawImage>();
    video->AddComponent<Button>()->AddClickListener([this] { screen_.Click(); });
    Object* close = Widget("CloseAd", full, {1, 1}, {1, 1}, {1, 1});
    close->AddComponent<Image>()->color = {0.15f, 0.15f, 0.15f, 0.85f};
    close->AddComponent<Button>()->AddClickListener([this] { screen_.Close(); });
    // Must stay the button's first child: UpdateFullScreen reaches this label through Child(0) to
    // size its font.
    Object* cross = Widget("CloseAdLabel", close, {0, 0}, {1, 1}, {0.5f, 0.5f});
    auto* crossText = cross->AddComponent<Text>();
    crossText->text.assign(1, 'X');  // (GCC 12 warns wrongly about assigning the literal)
    Object* countdown = Widget("AdCountdown", full, {0, 1}, {0, 1}, {0, 1});
    auto* text = countdown->AddComponent<Text>();
    text->alignment = TextAlign::MiddleLeft;
    fullScreen_ = full;
    picture_ = picture;
    video_ = video;
    closeButton_ = close;
    countdown_ = countdown;
    full->SetActive(false);
}

void AdWidgetOverlay::Update(const FullScreenView& fullScreen, const std::vector<AdBanner::View>& banners) {
    EnsureRoot();
    auto* canvas = root_->GetComponent<Canvas>();
    // One reference unit is one screen pixel, so the sizes below are pixels.
    canvas->referenceWidth = static_cast<float>(Screen::Width());
    canvas->referenceHeight = static_cast<float>(Screen::Height());
    UpdateBanners(banners, fullScreen.showing);
    UpdateFullScreen(fullScreen);
}

// Bars are added as the list grows and never removed while the root lives; those beyond the list's
// end are only hidden. Bar i always stands for banners[i], which is why its listener can keep the
// index.
void AdWidgetOverlay::UpdateBanners(const std::vector<AdBanner::View>& banners, bool underFullScreen) {
    while (banners_.size() < banners.size()) {
        size_t index = banners_.size();
        Object* bar = Widget("BannerAd", root_.Get(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0});
        bar->AddComponent<Image>()->color = BAR_COLOR;
        bar->AddComponent<Button>()->AddClickListener([this, index] { screen_.ClickBanner(index); });
        Object* picture = Widget("BannerAdPicture", bar, {0, 0}, {1, 1}, {0.5f, 0.5f});
        auto* image = picture->AddComponent<Image>();
        image->preserveAspect = true;
        // The picture covers the whole bar, so it lets taps through to the bar's button.
        image->raycastTarget = false;
        banners_.push_back({bar, picture, {}});
    }
    // The strips the shown banners hold, so that the game's menus keep clear of them. Held from
    // the game's asking for the banner, before its advert arrives, and while a full-screen advert
    // hides it: the menus do not jump under a finger.
    int reserveTop = 0, reserveBottom = 0;
    for (size_t i = 0; i < banners_.size(); ++i) {
        BannerWidget& w = banners_[i];
        const bool requested = i < banners.size() && banners[i].requested;
        // A full-screen advert covers the whole screen, banners included.
        const bool drawn = requested && banners[i].drawn && !underFullScreen;
        Show(w.bar, drawn);
        if (!requested) continue;
        const AdBanner::View& v = banners[i];
        const Vec2 size = BannerPixels(v.size, Screen::Width(), Screen::Height());
        int& reserve = v.position == AdPosition::Top ? reserveTop : reserveBottom;
        // Banners on the same edge share one strip as high as the tallest, not the sum: heights of
        // 150 and 168 reserve 168. A fraction of a pixel is rounded up so the strip covers the
        // whole bar.
        reserve = std::max(reserve, static_cast<int>(std::ceil(size.y)));
        // The creative is read only below this point, so a banner that is requested but not drawn
        // needs none.
        if (!drawn) continue;
        auto* rect = w.bar->GetComponent<RectTransform>();
        const float y = v.position == AdPosition::Top ? 1.0f : 0.0f;
        // Anchors and pivot sit on the same screen edge, so the bar lies flush against it and
        // grows inwards.
        rect->anchorMin = rect->anchorMax = {0.5f, y};
        rect->pivot = {0.5f, y};
        rect->sizeDelta = size;
        if (w.shownFile != v.creative->file) {
            w.shownFile = v.creative->file;
            w.picture->GetComponent<Image>()->picture = PictureRef{w.shownFile};
        }
    }
    Backends::ReserveScreenEdges(reserveTop, reserveBottom);
}

// False when no advert is showing, true at once for a picture.
bool AdWidgetOverlay::CreativeShown() {
    if (!shownCreative_ || shownCreative_->kind != AdCreative::Kind::Video) return shownCreative_ != nullptr;
    // A build that cannot decode video shows the advert's frame without its picture.
    if (!VideoPlayer::CanDecode()) return true;
    Object* video = video_.Get();
    auto* player = video ? video->GetComponent<VideoPlayer>() : nullptr;
    return player && player->FramesShown() > 0;
}

void AdWidgetOverlay::UpdateFullScreen(const FullScreenView& view) {
    Object* full = fullScreen_.Get();
    if (!view.showing) {
        if (full->ActiveSelf()) {
            if (auto* player = video_->GetComponent<VideoPlayer>()) player->Stop();
            full->SetActive(false);
        }
        // The next advert then counts as new, and CreativeShown answers false until it is set up.
        shownCreative_ = nullptr;
        return;
    }
    const float density = Density(Screen::Width(), Screen::Height());
    const bool isVideo = view.creative->kind == AdCreative::Kind::Video;
    // The pointer alone is not enough: a pod's next advert may sit at the same address, and then
    // only the serial tells them apart.
    if (shownCreative_ != view.creative || shownSerial_ != view.serial) {
        // A new advert: its picture or its video, fitted to 90% of the screen.
        shownCreative_ = view.creative;
        shownSerial_ = view.serial;
        videoEnded_ = false;
        full->SetActive(true);
        Show(picture_, !isVideo);
        Show(video_, isVideo);
        // A creative without a size is taken as 16:9. On 1080 x 1920, k = min(972 / 16, 1728 / 9)
        // = 60.75, which gives 972 x 546.75 pixels.
        float w = view.creative->width > 0 ? static_cast<float>(view.creative->width) : 16;
        float h = view.creative->height > 0 ? static_cast<float>(view.creative->height) : 9;
        float k = std::min(Screen::Width() * 0.9f / w, Screen::Height() * 0.9f / h);
        SetSize(picture_.Get(), {w * k, h * k});
        SetSize(video_.Get(), {w * k, h * k});
        if (isVideo) {
            auto* player = video_->GetComponent<VideoPlayer>();
            // One player serves every later video, so its handlers are added once, when it is
            // made.
            if (!player) {
                player = video_->AddComponent<VideoPlayer>();
                player->loopPointReached.Add([this](VideoPlayer&) {
                    videoEnded_ = true;
                    screen_.Complete();  // the picture has ended: so has the advert's playback
                });
                player->errorReceived.Add(
                    [this](VideoPlayer&, const std::string& why) { screen_.PlaybackFailed(why); });
            }
            player->url = view.creative->file;
            player->Play();
        } else {
            picture_->GetComponent<Image>()->picture = PictureRef{view.creative->file};
        }
    }
    // Fetched on every update rather than once at the start, so the widget follows whatever
    // texture the player has at the moment.
    if (isVideo)
        if (auto* player = video_->GetComponent<VideoPlayer>())
            video_->GetComponent<RawImage>()->texture = player->Texture();
    SetSize(closeButton_.Get(), {CLOSE_BUTTON_DP * density, CLOSE_BUTTON_DP * density});
    // The button is anchored and pivoted at the top right corner, so negative offsets move it into
    // the screen.
    closeButton_->GetComponent<RectTransform>()->anchoredPosition = {-8 * density, -8 * density};
    closeButton_->Child(0)->GetComponent<Text>()->fontSize = 24 * density;
    Show(closeButton_, view.closeShown);
    auto* text = countdown_->GetComponent<Text>();
    SetSize(countdown_.Get(), {260 * density, 32 * density});
    countdown_->GetComponent<RectTransform>()->anchoredPosition = {12 * density, -12 * density};
    text->fontSize = 18 * density;
    // Rewritten only when the number changes: no text is built in the frames between.
    int label = view.format == AdFormat::Rewarded ? view.countdown : -1;
    // The empty-text test catches a label newly made by EnsureRoot, when shownLabel_ still holds
    // the number the old one showed.
    if (label != shownLabel_ || text->text.empty()) {
        shownLabel_ = label;
        if (label < 0) {
            text->text = "Ad";
        } else if (label == 0) {
            text->text = "Ad - reward earned";
        } else {
            text->text = "Ad - reward in ";  // appended, not concatenated: GCC 12 warns wrongly on the latter
            text->text += std::to_string(label);
            text->text += " s";
        }
    }
}

}  // namespace kovra
