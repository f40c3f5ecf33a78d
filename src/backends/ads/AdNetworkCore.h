// State shared by the network, its adverts and the screen. The settings and the transport are
// fixed at construction; the request configuration is guarded by its mutex; the screen belongs
// to the main thread. Internal to backends/ads.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "backends/ads/AdCreative.h"
#include "backends/ads/AdNetworkSettings.h"
#include "backends/ads/AdTransport.h"
#include "backends/ads/AdWorker.h"
#include "backends/ads/VastMacros.h"
#include "platform/ads_sdk.h"

namespace kovra {

class AdScreen;

struct AdNetworkCore : std::enable_shared_from_this<AdNetworkCore> {
    AdNetworkSettings settings;
    std::unique_ptr<AdWorker> worker;
    std::shared_ptr<AdTransport> transport;
    std::unique_ptr<AdScreen> screen;  // main thread
    std::mutex configMutex;
    RequestConfiguration config;
    std::atomic<int> responses{0};

    // Fires tracking addresses, their macros filled in now, on the network's thread. Any thread.
    void Track(const std::vector<std::string>& addresses, VastMacroValues values = {});
    void TrackEvent(const AdCreative& creative, const std::string& event, VastMacroValues values = {});
    // An address the client calls, its macros filled in (the request configuration's among them).
    std::string Expanded(const std::string& address, VastMacroValues values = {});
    bool ChildDirected();
    // The screen (set by the screen each frame) and the speed of the last creative download.
    VastMediaFit MediaFit() const;
    void MeasureDownload(const std::string& path, std::chrono::steady_clock::duration took);
    std::atomic<int> screenWidth{1280}, screenHeight{720}, bandwidthKbps{0};
    ResponseInfo NewResponse(const AdCreative& creative);
};

}  // namespace kovra
