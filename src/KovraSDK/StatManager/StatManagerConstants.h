// Class-wide names of the remote-configuration keys and analytics events used so far. Plain
// constants, safe from any thread.
#pragma once

namespace kovra {

class StatManagerConstants {
public:
    static constexpr const char* EVENT_NS_CONFIG_SUCCESS = "ns_config_success";
    static constexpr const char* EVENT_NS_CONFIG_FAILED = "ns_config_failed";
    static constexpr const char* EVENT_NS_GAME_START_LEVEL = "ns_game_start_level";
    static constexpr const char* EVENT_NS_GAME_END_LEVEL = "ns_game_end_level";
    static constexpr const char* EVENT_NS_AD_SHOW_REWARDED = "ns_ad_show_rewarded";
    static constexpr const char* EVENT_NS_AD_EARN_REWARDED = "ns_ad_earn_rewarded";
};

}  // namespace kovra
