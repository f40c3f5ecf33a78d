// Application-wide constants: the start scene and the ad network's account data (test devices and
// the ad unit identifiers that serve as in-app defaults of the remote unit-id keys). The account
// data are settings, never written in code: the app fills them once at start-up from
// content/config/ through Configure. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kovra {

class KovraAppInfo {
public:
    // The scene the splash loads when it is done.
    static inline const std::string StartSceneName = "MyLevel";

    // Ad network account data; empty until Configure has run.
    static inline std::string ANDROID_GOOGLE_TEST_DEVICE_ID;
    static inline std::string IOS_GOOGLE_TEST_DEVICE_ID;
    static inline std::string banner;
    static inline std::string interstitial;
    static inline std::string interstitial_phase;
    static inline std::string rewarded;
    static inline std::string appopenad;

    // Takes the account data by field name (as above). An unknown name logs an error line and is
    // ignored, so a misspelt setting is visible instead of silently leaving a default.
    static void Configure(const std::vector<std::pair<std::string, std::string>>& settings);
};

}  // namespace kovra
