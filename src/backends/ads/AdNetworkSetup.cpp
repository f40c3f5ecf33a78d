#include "backends/ads/AdNetworkSetup.h"

#include <filesystem>

#include "backends/ads/SandboxTransport.h"
#include "platform/log.h"

namespace kovra {

std::shared_ptr<AdNetwork> CreateAdNetwork(const JsonValue& adNetwork, const AdNetworkSetup& setup) {
    AdNetworkSettings settings = AdNetworkSettings::Read(adNetwork);
    std::string folder = (std::filesystem::path(setup.contentFolder) / "ads").string();
    AdWorker::ClockKind clock = setup.headless ? AdWorker::ClockKind::Manual : AdWorker::ClockKind::Wall;
    Log::Info("AdNetwork: the sandbox serves the test adverts of " + folder);
    return std::make_shared<AdNetwork>(settings, clock,
                                       [folder, settings](AdWorker& worker) {
                                           return std::make_shared<SandboxTransport>(worker, folder, settings);
                                       },
                                       setup.autoViewer);
}

}  // namespace kovra
