// The vocabulary of the service layer: every remote-configuration key with its in-app default,
// the analytics event names and the attribution key. Keys and plain defaults are constants; the
// defaults that are settings (ad unit identifiers, notification texts, cross-promotion items, the
// store address) are filled from content/config/ by LoadSettings. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "KovraAppInfo.h"
#include "platform/object.h"

namespace kovra {

// Holds static members only, so no object of it is needed to read them. An RCKEY_ constant is the
// remote name and the RCVAL_ constant with the same ending is its default. The constexpr defaults
// are fixed at compile time, while the inline strings are single program-wide variables that
// change at run time. A new key takes a declaration here, a row in Keys and, if it is to be
// registered, a line in AddDefaults.
class StatManagerConstants : public Component {
public:
    // The attribution service's application key (a setting; nothing reads it).
    static inline std::string TENJIN_KEY;

    // Remote keys and their in-app defaults, in declaration order.
    static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC = "ns_ad_interstitial_first_show_sec";
    // Numeric defaults stay int here and become text only in AddDefaults, so this one is
    // registered as "0".
    static constexpr int RCVAL_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC = 0;
    static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC = "ns_ad_interstitial_next_show_sec";
    // Ends up as the pair "ns_ad_interstitial_next_show_sec" and "15".
    static constexpr int RCVAL_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC = 15;
    static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_LEVEL_ENABLED = "ns_ad_interstitial_level_enabled";
    // The _ENABLED defaults are ints holding 1 or 0, so they are registered as "1" or "0" and not
    // as "true" or "false".
    static constexpr int RCVAL_NS_AD_INTERSTITIAL_LEVEL_ENABLED = 1;
    static constexpr const char* RCKEY_NS_AD_BANNER_ENABLED = "ns_ad_banner_enabled";
    static constexpr int RCVAL_NS_AD_BANNER_ENABLED = 1;
    static constexpr const char* RCKEY_NS_AD_BANNER_SIZE = "ns_ad_banner_size";
    // Text defaults are registered exactly as written here.
    static constexpr const char* RCVAL_NS_AD_BANNER_SIZE = "smart_banner";
    static constexpr const char* RCKEY_NS_AD_BANNER_POSITION = "ns_ad_banner_position";
    static constexpr const char* RCVAL_NS_AD_BANNER_POSITION = "bottom";
    static constexpr const char* RCKEY_NS_AD_ADMANAGER_IMPL = "ns_ad_admanager_impl";
    static constexpr const char* RCVAL_NS_AD_ADMANAGER_IMPL = "google_basic";
    static constexpr const char* RCKEY_NS_GAME_ENABLE_TENJIN = "ns_game_enable_tenjin";
    static constexpr int RCVAL_NS_GAME_ENABLE_TENJIN = 0;
    static constexpr const char* RCKEY_NS_AD_TAG_FOR_CHILDREN = "ns_ad_tag_for_children";
    static constexpr int RCVAL_NS_AD_TAG_FOR_CHILDREN = 0;
    static constexpr const char* RCKEY_NS_AD_KOVRAADS_APP_PARAMETER = "ns_ad_kovraads_app_parameter";
    // Not registered: AddDefaults has no line for it and Keys marks it false, so the pairs do not
    // contain this key.
    static constexpr const char* RCVAL_NS_AD_KOVRAADS_APP_PARAMETER = "";
    static constexpr const char* RCKEY_NS_AD_BANNER_ID = "ns_ad_banner_id";
    // A reference, because a copy made here would keep the text from static initialisation, while
    // this is read when AddDefaults runs. LoadSettings has no slot for it, so the text has to be
    // in KovraAppInfo by then. The const keeps code from assigning it through this name.
    static inline const std::string& RCVAL_NS_AD_BANNER_ID = KovraAppInfo::banner;
    static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_ID = "ns_ad_interstitial_id";
    static inline const std::string& RCVAL_NS_AD_INTERSTITIAL_ID = KovraAppInfo::interstitial;
    static constexpr const char* RCKEY_NS_AD_REWARDED_ID = "ns_ad_rewarded_id";
    static inline const std::string& RCVAL_NS_AD_REWARDED_ID = KovraAppInfo::rewarded;
    static constexpr const char* RCKEY_NS_AD_APPOPENAD_ID = "ns_ad_appopenad_id";
    // Like the other three identifiers, it is bound to KovraAppInfo and cannot be assigned here.
    static inline const std::string& RCVAL_NS_AD_APPOPENAD_ID = KovraAppInfo::appopenad;
    // The string says "protection" where the constant says PROTECT. The string is what goes into
    // the pairs, so search for that text when matching a remote entry.
    static constexpr const char* RCKEY_NS_AD_CLICK_PROTECT_COUNT = "ns_ad_click_protection_count";
    static constexpr int RCVAL_NS_AD_CLICK_PROTECT_COUNT = 5;
    static constexpr const char* RCKEY_NS_RATE_TITLE = "ns_rate_title";
    static constexpr const char* RCVAL_NS_RATE_TITLE = "Rate Us";
    static constexpr const char* RCKEY_NS_RATE_TEXT = "ns_rate_text";
    static constexpr const char* RCVAL_NS_RATE_TEXT = "Please give us 5 star rating!";
    // Here too the string differs from the constant's name: it ends in "number", not "num".
    static constexpr const char* RCKEY_NS_RATE_APP_STARTED_NUM = "ns_rate_app_started_number";
    static constexpr int RCVAL_NS_RATE_APP_STARTED_NUM = 5;
    static constexpr const char* RCKEY_NS_RATE_APP_MIN_SCORE = "ns_rate_app_min_score";
    static constexpr int RCVAL_NS_RATE_APP_MIN_SCORE = 4;
    static constexpr const char* RCKEY_NS_RATE_NEXT_SHOW_SEC = "ns_rate_next_show_sec";
    static constexpr int RCVAL_NS_RATE_NEXT_SHOW_SEC = 0;
    static constexpr const char* RCKEY_NS_MORE_SHOW_LIST_ENABLED = "ns_more_show_list_enabled";
    static constexpr int RCVAL_NS_MORE_SHOW_LIST_ENABLED = 1;
    static constexpr const char* RCKEY_NS_MORE_TIMER_SEC = "ns_more_timer_sec";
    static constexpr int RCVAL_NS_MORE_TIMER_SEC = 5;
    static constexpr const char* RCKEY_NS_MORE_POPUP_STARTED_NUM = "ns_more_popup_started_number";
    // Declared but not registered, so the value 3 reaches only code that reads this constant
    // directly.
    static constexpr int RCVAL_NS_MORE_POPUP_STARTED_NUM = 3;
    static constexpr const char* RCKEY_NS_NOTI_ENABLED = "ns_noti_enabled";
    static constexpr int RCVAL_NS_NOTI_ENABLED = 0;
    static constexpr const char* RCKEY_NS_NOTI_INTERVAL_HOUR = "ns_noti_interval_hour";
    // Registered as the text "23"; the unit is carried by the key's name alone.
    static constexpr int RCVAL_NS_NOTI_INTERVAL_HOUR = 23;
    static constexpr const char* RCKEY_NS_NOTI_TITLE = "ns_noti_title";
    // Empty until LoadSettings finds a string member named "ns_noti_title"; AddDefaults then
    // copies it into the pairs.
    static inline std::string RCVAL_NS_NOTI_TITLE;  // setting
    static constexpr const char* RCKEY_NS_NOTI_MESSAGE = "ns_noti_message";
    // Loaded from the file like the title, but AddDefaults leaves it out, so it has to be read
    // from this member.
    static inline std::string RCVAL_NS_NOTI_MESSAGE;  // setting
    static constexpr const char* RCKEY_NS_GAME_FLOW = "ns_game_flow";
    static constexpr const char* RCVAL_NS_GAME_FLOW = "default";
    // The three user property keys shorten the name to "userprop" in the string.
    static constexpr const char* RCKEY_NS_USER_PROPERTIES_ABTEST = "ns_userprop_abtest";
    static constexpr const char* RCVAL_NS_USER_PROPERTIES_ABTEST = "default";
    static constexpr const char* RCKEY_NS_USER_PROPERTIES_CUSTOM = "ns_userprop_custom";
    static constexpr const char* RCVAL_NS_USER_PROPERTIES_CUSTOM = "default";
    static constexpr const char* RCKEY_NS_USER_PROPERTIES_RELEASE = "ns_userprop_release";
    // Kept as text and not registered; Keys lists its key with false.
    static constexpr const char* RCVAL_NS_USER_PROPERTIES_RELEASE = "20200124";
    static constexpr const char* RCKEY_NS_GAME_UNLOCK_LEVEL = "ns_game_unlock_level";
    // Text rather than int, unlike most of the number-like defaults. The registered pair would
    // read "1" either way, but C++ code using the constant gets a string.
    static constexpr const char* RCVAL_NS_GAME_UNLOCK_LEVEL = "1";
    static constexpr const char* RCKEY_NS_GAME_VIDEO_UNLOCK_LEVEL_CHANCE = "ns_game_video_unlock_level_chance";
    static constexpr int RCVAL_NS_GAME_VIDEO_UNLOCK_LEVEL_CHANCE = 100;
    static constexpr const char* RCKEY_NS_GAME_MULTIGAME_SCENE = "ns_game_multigame_scene";
    static constexpr int RCVAL_NS_GAME_MULTIGAME_SCENE = 1;
    static constexpr const char* RCKEY_NS_GAME_FAST_UNLOCK_GAME_CHANCE = "ns_game_fast_unlock_game_chance";
    static constexpr int RCVAL_NS_GAME_FAST_UNLOCK_GAME_CHANCE = 100;
    static constexpr const char* RCKEY_NS_GAME_UNLOCK_MINIGAME = "ns_game_unlock_minigame";
    // One string with commas and no spaces. It is registered whole, and nothing in this class
    // splits it.
    static constexpr const char* RCVAL_NS_GAME_UNLOCK_MINIGAME = "1,2,3,4,5,6,7,8";
    static constexpr const char* RCKEY_NS_GAME_CROSS_PROMOTION_URL = "ns_game_cross_promotion_url";
    // Filled at run time, so it must be loaded before AddDefaults copies it.
    static inline std::string RCVAL_NS_GAME_CROSS_PROMOTION_URL;  // setting
    static constexpr const char* RCKEY_NS_GAME_CROSS_PROMOTION_JSON = "ns_game_cross_promotion_json";
    // Holds JSON as plain text. In the settings file it has to be a quoted string with its inner
    // quotes escaped, as in "{\"a\":1}"; a nested object fails the string test and leaves this
    // member unchanged.
    static inline std::string RCVAL_NS_GAME_CROSS_PROMOTION_JSON;  // setting
    static constexpr const char* RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI = "ns_game_cross_promotion_json_multi";
    // Follows the same rule as the text above: a string in the file, not a nested array or object.
    static inline std::string RCVAL_NS_GAME_CROSS_PROMOTION_JSON_MULTI;  // setting
    static constexpr const char* RCKEY_NS_GAME_SHOW_BANNER_PLACEHOLDER = "ns_game_show_banner_placeholder";
    static constexpr int RCVAL_NS_GAME_SHOW_BANNER_PLACEHOLDER = 1;
    static constexpr const char* RCKEY_NS_SF_ENABLE_RANDOM_WEAPON = "ns_sf_enable_random_weapon";
    static constexpr int RCVAL_NS_SF_ENABLE_RANDOM_WEAPON = 1;
    static constexpr const char* RCKEY_NS_SF_SURPRISE_GIFT_CHANCE = "ns_sf_surprise_gift_chance";
    // Registered as "30". No range is checked here or in AddDefaults.
    static constexpr int RCVAL_NS_SF_SURPRISE_GIFT_CHANCE = 30;
    static constexpr const char* RCKEY_NS_SF_OFFLINE_BONUS_HOURS = "ns_sf_offline_bonus_hours";
    static constexpr int RCVAL_NS_SF_OFFLINE_BONUS_HOURS = 4;
    static constexpr const char* RCKEY_NS_IAA_HIGH_LEVEL = "ns_iaa_high_level";
    // The key above has the same text as EVENT_NS_IAA_HIGH_LEVEL. They are separate constants, so
    // renaming one does not rename the other.
    static constexpr int RCVAL_NS_IAA_HIGH_LEVEL = 5;
    static constexpr const char* RCKEY_NS_IAA_HIGH_SESSION = "ns_iaa_high_session";
    static constexpr int RCVAL_NS_IAA_HIGH_SESSION = 3;
    static constexpr const char* RCKEY_NS_IAA_HIGH_REWARD = "ns_iaa_high_reward";
    // Its key also shares its text with an event name, as does the session key.
    static constexpr int RCVAL_NS_IAA_HIGH_REWARD = 3;

    // Analytics event names.
    static constexpr const char* EVENT_NS_AD_RECEIVED = "ns_ad_received";
    // Event names take no part in AddDefaults or Keys; they are bare strings with no default.
    static constexpr const char* EVENT_NS_AD_IMPRESSION = "ns_ad_impression";
    static constexpr const char* EVENT_NS_AD_FAILED = "ns_ad_failed";
    static constexpr const char* EVENT_NS_AD_CLICK = "ns_ad_click";
    static constexpr const char* EVENT_NS_AD_SHOW_REWARDED = "ns_ad_show_rewarded";
    static constexpr const char* EVENT_NS_AD_EARN_REWARDED = "ns_ad_earn_rewarded";
    static constexpr const char* EVENT_NS_MORE_LIST = "ns_more_list";
    static constexpr const char* EVENT_NS_MORE_OPEN = "ns_more_open";
    static constexpr const char* EVENT_NS_MORE_CONV = "ns_more_conv";
    static constexpr const char* EVENT_NS_RATE_PROMPT = "ns_rate_prompt";
    static constexpr const char* EVENT_NS_RATE_CANCEL = "ns_rate_cancel";
    static constexpr const char* EVENT_NS_RATE_OK = "ns_rate_ok";
    static constexpr const char* EVENT_NS_RATE_DIRECT = "ns_rate_direct";
    static constexpr const char* EVENT_NS_GAME_START_LEVEL = "ns_game_start_level";
    static constexpr const char* EVENT_NS_GAME_END_LEVEL = "ns_game_end_level";
    static constexpr const char* EVENT_NS_GAME_START_PHASE = "ns_game_start_phase";
    static constexpr const char* EVENT_NS_GAME_END_PHASE = "ns_game_end_phase";
    // The same text as RCKEY_NS_GAME_UNLOCK_LEVEL, so a text search for it finds both a remote key
    // and an event.
    static constexpr const char* EVENT_NS_GAME_UNLOCK_LEVEL = "ns_game_unlock_level";
    static constexpr const char* EVENT_NS_GAME_UNLOCK_ITEM = "ns_game_unlock_item";
    static constexpr const char* EVENT_NS_GAME_NEWUSER_1231 = "ns_game_newuser_1231";
    static constexpr const char* EVENT_NS_GAME_SHOW_MULTI_GAME = "ns_game_show_multi_game";
    static constexpr const char* EVENT_NS_GAME_OPEN_NEW_GAME = "ns_game_open_new_game";
    static constexpr const char* EVENT_NS_UX_GET_GIFT = "ns_ux_get_gift";
    static constexpr const char* EVENT_NS_UX_LEADERBOARD = "ns_ux_leaderboard";
    static constexpr const char* EVENT_NS_NOTI_RECEIVED = "ns_noti_received";
    static constexpr const char* EVENT_NS_NOTI_OPEN = "ns_noti_open";
    static constexpr const char* EVENT_NS_CONFIG_SUCCESS = "ns_config_success";
    static constexpr const char* EVENT_NS_CONFIG_FAILED = "ns_config_failed";
    // This name and the next have no "ns_" prefix, so a filter on that prefix misses them.
    static constexpr const char* EVENT_AD_PROMPT = "ad_prompt";
    static constexpr const char* EVENT_SPEND_REWARD_ITEM = "spend_reward_item";
    static constexpr const char* EVENT_NS_IAA_HIGH_LEVEL = "ns_iaa_high_level";
    static constexpr const char* EVENT_NS_IAA_HIGH_SESSION = "ns_iaa_high_session";
    // Unlike its three neighbours, this event has no remote key with the same text.
    static constexpr const char* EVENT_NS_IAA_HIGH_CLICK = "ns_iaa_high_click";
    static constexpr const char* EVENT_NS_IAA_HIGH_REWARD = "ns_iaa_high_reward";

    // Appends one pair per registered key (integers as their decimal text).
    static void AddDefaults(std::vector<std::pair<std::string, std::string>>& defaults);
    // Reads the defaults that are settings from content/config/remote_defaults.json (an unreadable
    // file or a missing member logs an error line and leaves that default empty).
    static void LoadSettings();
    // Every key with whether AddDefaults registers it, in declaration order.
    struct KeyInfo {
        // Points at a string literal, which lives as long as the program, so a KeyInfo can be
        // copied freely. Compare it by its characters, not by its address.
        const char* key;
        // False for four keys: the app parameter, the popup start number, the notification message
        // and the release property. Code that expects a registered default for a listed key has to
        // check this first.
        bool registered;
    };
    // Returns the same vector on each call, so the reference stays valid and nothing is rebuilt.
    // It describes the keys only; the default values are not in it.
    static const std::vector<KeyInfo>& Keys();
};

}  // namespace kovra
