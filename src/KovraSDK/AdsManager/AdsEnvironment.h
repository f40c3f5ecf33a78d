// What the ads classes use outside themselves: the remote values, the analytics log, the two
// clocks (UTC seconds for the interstitial timing, the local wall clock for the app-open expiry)
// and the installed ad network. Current() starts with the real ones; tests replace members and
// call Reset() afterwards. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KovraSDK/AdsManager/IAdsManagerImpl.h"
#include "platform/ads_sdk.h"

namespace kovra {

// A date and time on the local clock (the wall clock of the device's time zone).
using LocalDateTime = std::chrono::local_time<std::chrono::system_clock::duration>;

struct AdsEnvironment {
    std::function<std::string(const std::string& key)> GetValueStr;
    std::function<int32_t(const std::string& key)> GetValueInt;
    std::function<bool(const std::string& key)> GetValueBoolean;
    std::function<void(const std::string& name)> LogSimpleEvent;
    std::function<void(const std::string& name, const std::string& key, const std::string& value)> LogNormalEvent;
    std::function<std::chrono::system_clock::time_point()> UtcNow;
    std::function<LocalDateTime()> LocalNow;
    std::function<MobileAds*()> Network;
    // Makes the implementation that "google_basic" chooses (a stand-in in tests of its callers).
    std::function<std::unique_ptr<IAdsManagerImpl>()> CreateNetworkImpl;

    static AdsEnvironment& Current();
    static void Reset();  // back to the real services
    static AdsEnvironment Real();
};

}  // namespace kovra
