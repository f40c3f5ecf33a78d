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
    static constexpr const char* EVENT_NS_AD_CLICK = "ns_ad_click";

    // Remote keys of the adverts and their in-app defaults (the unit ids default to KovraAppInfo).
    static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC = "ns_ad_interstitial_first_show_sec";
    static constexpr int RCVAL_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC = 0;
    static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC = "ns_ad_interstitial_next_show_sec";
    static constexpr int RCVAL_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC = 15;
    static constexpr const char* RCKEY_NS_AD_BANNER_ENABLED = "ns_ad_banner_enabled";
    static constexpr int RCVAL_NS_AD_BANNER_ENABLED = 1;
    static constexpr const char* RCKEY_NS_AD_BANNER_SIZE = "ns_ad_banner_size";
    static constexpr const char* RCVAL_NS_AD_BANNER_SIZE = "smart_banner";
    static constexpr const char* RCKEY_NS_AD_BANNER_POSITION = "ns_ad_banner_position";
    static constexpr const char* RCVAL_NS_AD_BANNER_POSITION = "bottom";
    static constexpr const char* RCKEY_NS_AD_ADMANAGER_IMPL = "ns_ad_admanager_impl";
    static constexpr const char* RCVAL_NS_AD_ADMANAGER_IMPL = "google_basic";
    static constexpr const char* RCKEY_NS_AD_TAG_FOR_CHILDREN = "ns_ad_tag_for_children";
    static constexpr int RCVAL_NS_AD_TAG_FOR_CHILDREN = 0;
    static constexpr const char* RCKEY_NS_AD_BANNER_ID = "ns_ad_banner_id";
    static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_ID = "ns_ad_interstitial_id";
    static constexpr const char* RCKEY_NS_AD_REWARDED_ID = "ns_ad_rewarded_id";
    static constexpr const char* RCKEY_NS_AD_APPOPENAD_ID = "ns_ad_appopenad_id";
    static constexpr const char* RCKEY_NS_AD_CLICK_PROTECT_COUNT = "ns_ad_click_protection_count";
    static constexpr int RCVAL_NS_AD_CLICK_PROTECT_COUNT = 5;
};

}  // namespace kovra
