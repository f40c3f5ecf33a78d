// Adverts on the main thread. `ads_banner_frame_ms_p50`: one whole frame (engine frame, render,
// GPU finished) at 1280x720 through the offscreen window with the sandbox banner shown, and
// `ads_banner_extra_ms_p50`, what the banner adds to the same frame without it (target 0.3 ms on
// the software renderer); `*_engine_frame_us_*` and `*_submit_us_*` split the main thread's part
// into the engine frame (network, screen, widgets) and the hand-over of the drawing to GL.
// `ads_event_delivery_us_p50/p99`: the main-thread cost of one network event reaching the implementation's handler (a
// banner impression: the hand-off from the network's thread, the liveness check, the handler and its log line), over
// rounds of 1000 events raised on another thread (target 20 us). Prints `name=value` lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "KovraSDK/AdsManager/AdsEnvironment.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/AdsManager/AdsManagerImpl_GoogleAds_Basic.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "backends/ads/AdNetworkSetup.h"
#include "backends/ads/AdWidgetOverlay.h"
#include "engine/EngineCore.h"
#include "platform/engine.h"
#if KOVRA_HAS_WINDOW
#include "backends/sdl_gl/WindowFrontend.h"
#endif

using namespace kovra;

namespace {

constexpr double BANNER_TARGET_MS = 0.3;  // what a shown banner may add to a frame
constexpr double EVENT_TARGET_US = 20;    // main-thread cost of one network event

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::filesystem::path TempFolder(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("kovra-bench-") + name + "-" + std::to_string(::getpid()));
}

std::shared_ptr<AdNetwork> Sandbox(bool drawn) {
    JsonValue settings = JsonValue::MakeObject();
    settings.Set("latencySeconds", 0);
    settings.Set("headlessOutcome", "wait");
    AdNetworkSetup setup{KOVRA_SOURCE_CONTENT_DIR, TempFolder("ads").string(), true, true};
    auto network = CreateAdNetwork(settings, setup);
    if (drawn) network->Screen().SetOverlay(std::make_unique<AdWidgetOverlay>(network->Screen()));
    return network;
}

#if KOVRA_HAS_WINDOW
void BannerFrame() {
    WindowOptions options;
    options.offscreen = true;
    auto window = WindowFrontend::Create(options);
    if (!window) {
        std::printf("# no GL context here: banner frame skipped\n");
        return;
    }
    RegisterEngineComponents();
    EngineConfig c;
    c.contentRoot = KOVRA_SOURCE_CONTENT_DIR;
    c.dataFolder = TempFolder("banner").string();
    c.screenWidth = window->Width();
    c.screenHeight = window->Height();
    auto engine = std::make_unique<EngineCore>(c);
    CreateObject("camera")->AddComponent<Camera>();
    auto network = Sandbox(true);
    Ads::Install(network);
    std::shared_ptr<BannerView> banner =
        network->CreateBannerView("bench/banner", AdSize::SmartBanner(), AdPosition::Bottom);
    banner->LoadAd({});
    auto timeFrames = [&](int frames) {
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            engine->Frame(1.0f / 60);
            window->Render();
            window->FinishGpu();
            ms.push_back(MsSince(t0));
        }
        return ms;
    };
    timeFrames(30);  // loaded; warm-up of shaders and the banner's picture
    // Shown and hidden on alternate frames (Show and Hide take effect in the next frame), so that
    // the machine's changing load falls on both alike; the extra is the median of the differences
    // between neighbouring frames.
    std::vector<double> with, without, withCpu, withoutCpu, withSubmit, withoutSubmit, extra;
    for (int frame = 0; frame < 800; ++frame) {
        bool shown = frame % 2 == 1;
        if (shown) banner->Show();
        else banner->Hide();
        auto t0 = std::chrono::steady_clock::now();
        engine->Frame(1.0f / 60);  // the main thread's own work: network, screen, widgets
        double cpu = MsSince(t0);
        window->Render();
        (shown ? withSubmit : withoutSubmit).push_back(MsSince(t0) - cpu);
        window->FinishGpu();
        (shown ? with : without).push_back(MsSince(t0));
        (shown ? withCpu : withoutCpu).push_back(cpu);
        if (shown) extra.push_back(with.back() - without.back());
    }
    std::printf("ads_banner_frame_ms_p50=%.3f\n", Percentile(with, 0.5));
    std::printf("ads_no_banner_frame_ms_p50=%.3f\n", Percentile(without, 0.5));
    std::printf("ads_banner_extra_ms_p50=%.3f\n", Percentile(extra, 0.5));
    // The target is for the software renderer the machines here have (llvmpipe); the extra is its
    // rasterising of the banner's quad, which the engine's part (below) does not decide.
    std::printf("ads_banner_extra_target_ms=%.1f\nads_banner_extra_meets_target=%d\n", BANNER_TARGET_MS,
                Percentile(extra, 0.5) <= BANNER_TARGET_MS ? 1 : 0);
    std::printf("ads_banner_engine_frame_us_p50=%.1f\n", Percentile(withCpu, 0.5) * 1000);
    std::printf("ads_no_banner_engine_frame_us_p50=%.1f\n", Percentile(withoutCpu, 0.5) * 1000);
    // Render() returns once the frame is handed to the GL driver: its own thread work.
    std::printf("ads_banner_submit_us_p50=%.1f\n", Percentile(withSubmit, 0.5) * 1000);
    std::printf("ads_no_banner_submit_us_p50=%.1f\n", Percentile(withoutSubmit, 0.5) * 1000);
    banner.reset();
    Ads::Install(nullptr);
    network.reset();
    engine.reset();
    window.reset();
}
#endif

void EventDelivery() {
    EngineConfig c;
    c.contentRoot = KOVRA_SOURCE_CONTENT_DIR;
    c.dataFolder = TempFolder("events").string();
    RegisterEngineComponents();
    auto engine = std::make_unique<EngineCore>(c);
    auto network = Sandbox(false);
    Ads::Install(network);
    // The remote values' in-app defaults that matter here, without starting the cloud services.
    AdsEnvironment& env = AdsEnvironment::Current();
    env.GetValueStr = [](const std::string& key) {
        return key == "ns_ad_admanager_impl" ? std::string("google_basic") : std::string();
    };
    env.GetValueBoolean = [](const std::string& key) { return key == "ns_ad_banner_enabled"; };
    AdsManager::Instance()->InitAfterATTrack();
    auto* impl = dynamic_cast<AdsManagerImpl_GoogleAds_Basic*>(AdsManager::Instance()->Implementation());
    for (int i = 0; i < 30 && impl && !impl->bannerView; ++i) engine->Frame(1.0f / 60);
    if (!impl || !impl->bannerView) {
        std::printf("# the banner did not load: event delivery skipped\n");
        return;
    }
    for (int i = 0; i < 10; ++i) engine->Frame(1.0f / 60);
    constexpr int EVENTS = 1000;
    std::vector<double> perEventUs;
    for (int round = 0; round < 40; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        engine->Frame(1.0f / 60);  // the same frame without events
        double emptyMs = MsSince(t0);
        std::shared_ptr<BannerView> view = impl->bannerView;
        std::thread raiser([view] {
            for (int i = 0; i < EVENTS; ++i) view->OnAdImpressionRecorded.Raise();
        });
        raiser.join();
        t0 = std::chrono::steady_clock::now();
        engine->Frame(1.0f / 60);  // drains the queue: every event's handler runs here
        double fullMs = MsSince(t0);
        perEventUs.push_back(std::max(0.0, fullMs - emptyMs) * 1000.0 / EVENTS);
    }
    std::printf("ads_event_delivery_us_p50=%.2f\n", Percentile(perEventUs, 0.5));
    std::printf("ads_event_delivery_us_p99=%.2f\n", Percentile(perEventUs, 0.99));
    std::printf("ads_event_delivery_target_us=%.0f\nads_event_delivery_meets_target=%d\n", EVENT_TARGET_US,
                Percentile(perEventUs, 0.5) <= EVENT_TARGET_US ? 1 : 0);
    Ads::Install(nullptr);
    network.reset();
    engine.reset();
    AdsEnvironment::Reset();
}

}  // namespace

int main() {
    Log::SetStderrEnabled(false);
#if KOVRA_HAS_WINDOW
    BannerFrame();
#endif
    EventDelivery();
    std::error_code ec;
    for (const char* n : {"ads", "banner", "events"}) std::filesystem::remove_all(TempFolder(n), ec);
    return 0;
}
