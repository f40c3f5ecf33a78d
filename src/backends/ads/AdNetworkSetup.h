// Building the ad network from the app's settings: the VAST adapter when adNetwork.vastUrl is
// set, else the sandbox over content/ads/. Main thread, once at start-up.
#pragma once

#include <memory>
#include <string>

#include "backends/ads/AdNetwork.h"
#include "platform/json.h"

namespace kovra {

struct AdNetworkSetup {
    std::string contentFolder;
    std::string dataFolder;
    bool headless = true;    // the network's clock follows the frames (reproducible runs)
    bool autoViewer = true;  // full-screen adverts follow adNetwork.headlessOutcome
};

std::shared_ptr<AdNetwork> CreateAdNetwork(const JsonValue& adNetwork, const AdNetworkSetup& setup);

}  // namespace kovra
