/*
 * Builds the set of replaceable functions through which the ads code reaches remote values,
 * analytics, clocks and the network. Real() fills in the production calls, Current() keeps one
 * shared copy, and Reset() overwrites that copy in place.
 */
#include "KovraSDK/AdsManager/AdsEnvironment.h"

#include <ctime>

#include "KovraSDK/AdsManager/AdsManagerImpl_GoogleAds_Basic.h"
#include "KovraSDK/StatManager/StatManager.h"

namespace kovra {

namespace {
LocalDateTime LocalClockNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Adding the zone's offset turns the UTC reading into wall time and keeps the fraction of a
    // second: at UTC+2, 7200 s are added and 10:00 becomes 12:00.
    return LocalDateTime{now.time_since_epoch() + std::chrono::seconds(local.tm_gmtoff)};
}
}  // namespace

AdsEnvironment AdsEnvironment::Real() {
    AdsEnvironment e;
    e.GetValueStr = [](const std::string& key) { return StatManager::GetValueStr(key); };
    e.GetValueInt = [](const std::string& key) { return StatManager::GetValueInt(key); };
    e.GetValueBoolean = [](const std::string& key) { return StatManager::GetValueBoolean(key); };
    // The instance is fetched at each call, not captured when the environment is built.
    e.LogSimpleEvent = [](const std::string& name) { StatManager::Instance()->LogSimpleEvent(name); };
    e.LogNormalEvent = [](const std::string& name, const std::string& key, const std::string& value) {
        StatManager::Instance()->LogNormalEvent(name, key, value);
    };
    e.UtcNow = [] { return std::chrono::system_clock::now(); };
    e.LocalNow = LocalClockNow;
    e.Network = [] { return Ads::Network(); };
    e.CreateNetworkImpl = [] { return std::make_unique<AdsManagerImpl_GoogleAds_Basic>(); };
    return e;
}

AdsEnvironment& AdsEnvironment::Current() {
    // Built on the first call and shared from then on, so a replaced member is seen by every
    // caller.
    static AdsEnvironment current = Real();
    return current;
}

// Assigned in place: references obtained from Current() earlier stay valid and see the real
// functions again.
void AdsEnvironment::Reset() { Current() = Real(); }

}  // namespace kovra
