/*
 * Chooses the serving adapter and the clock from the settings and the run mode, then builds the
 * network and, for windowed runs, gives its screen an overlay. The adapter is passed as a factory
 * because its worker exists only once the AdNetwork constructor is running.
 */
#include "backends/ads/AdNetworkSetup.h"

#include <filesystem>

#include "backends/ads/AdWidgetOverlay.h"
#include "backends/ads/SandboxTransport.h"
#include "backends/ads/VastTransport.h"
#include "platform/http.h"
#include "platform/log.h"

namespace kovra {

namespace {
// The overlay refers to the screen and is handed over to it, so it can be attached only once the
// network, and with it the screen, has been built.
std::shared_ptr<AdNetwork> Presented(std::shared_ptr<AdNetwork> network, const AdNetworkSetup& setup) {
    // Windowed runs draw the adverts; headless runs keep the same events without drawing.
    if (!setup.headless) network->Screen().SetOverlay(std::make_unique<AdWidgetOverlay>(network->Screen()));
    return network;
}
}  // namespace

std::shared_ptr<AdNetwork> CreateAdNetwork(const JsonValue& adNetwork, const AdNetworkSetup& setup) {
    AdNetworkSettings settings = AdNetworkSettings::Read(adNetwork);
    std::string folder = (std::filesystem::path(setup.contentFolder) / "ads").string();
    // A manual clock moves only when the screen's driver advances it by the frame time, so delays
    // in a headless run depend on frames rather than on real time.
    AdWorker::ClockKind clock = setup.headless ? AdWorker::ClockKind::Manual : AdWorker::ClockKind::Wall;
    if (!settings.vastUrl.empty()) {
        std::string cache = (std::filesystem::path(setup.dataFolder) / "ads-cache").string();
        Log::Info("AdNetwork: the VAST adapter serves from " + settings.vastUrl + ", creatives cached in " + cache);
        return Presented(std::make_shared<AdNetwork>(
                             settings, clock,
                             [settings, cache](AdWorker&) {
                                 // The factory captures the settings and the path by value, so it
                                 // does not depend on this function's locals.
                                 return std::make_shared<VastTransport>(settings, cache, Http::Client());
                             },
                             setup.autoViewer),
                         setup);
    }
    Log::Info("AdNetwork: the sandbox serves the test adverts of " + folder);
    return Presented(std::make_shared<AdNetwork>(
                         settings, clock,
                         [folder, settings](AdWorker& worker) {
                             return std::make_shared<SandboxTransport>(worker, folder, settings);
                         },
                         setup.autoViewer),
                     setup);
}

}  // namespace kovra
