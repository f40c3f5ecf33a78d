/*
 * Turns the in-app defaults held as static strings and numbers into key and text pairs, and fills
 * six of those strings from a JSON file. The two steps meet only in the static members:
 * LoadSettings writes them and AddDefaults copies whatever they hold at that moment. LoadSettings
 * therefore has to run first, or the pairs carry the texts from before the load. Keys describes
 * the same set of keys as a fixed table, and its flags are kept in step with AddDefaults by hand.
 */
#include "KovraSDK/StatManager/StatManagerConstants.h"

#include <fstream>
#include <sstream>

#include "platform/assets.h"
#include "platform/json.h"
#include "platform/log.h"

namespace kovra {

namespace {
// The overload is chosen by the declared type of the constant, so a default can change from number
// to text without touching its line in AddDefaults. The int 15 becomes "15".
std::string Text(int value) { return std::to_string(value); }
// Needs a non-null pointer, since a std::string cannot be built from null.
std::string Text(const char* value) { return value; }
// Returns a copy, so a pair already appended keeps its text when the static string is assigned
// later.
std::string Text(const std::string& value) { return value; }
}  // namespace

// Only appends: the vector is neither cleared nor searched for the key first, so a second call on
// the same vector adds a second pair for each key. One call adds 42 pairs. A key added here also
// needs its row in Keys set to true.
void StatManagerConstants::AddDefaults(std::vector<std::pair<std::string, std::string>>& defaults) {
    defaults.emplace_back(RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC, Text(RCVAL_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC));
    defaults.emplace_back(RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC, Text(RCVAL_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC));
    defaults.emplace_back(RCKEY_NS_AD_INTERSTITIAL_LEVEL_ENABLED, Text(RCVAL_NS_AD_INTERSTITIAL_LEVEL_ENABLED));
    defaults.emplace_back(RCKEY_NS_AD_BANNER_ENABLED, Text(RCVAL_NS_AD_BANNER_ENABLED));
    defaults.emplace_back(RCKEY_NS_AD_BANNER_SIZE, Text(RCVAL_NS_AD_BANNER_SIZE));
    defaults.emplace_back(RCKEY_NS_AD_BANNER_POSITION, Text(RCVAL_NS_AD_BANNER_POSITION));
    defaults.emplace_back(RCKEY_NS_AD_ADMANAGER_IMPL, Text(RCVAL_NS_AD_ADMANAGER_IMPL));
    defaults.emplace_back(RCKEY_NS_GAME_ENABLE_TENJIN, Text(RCVAL_NS_GAME_ENABLE_TENJIN));
    defaults.emplace_back(RCKEY_NS_AD_TAG_FOR_CHILDREN, Text(RCVAL_NS_AD_TAG_FOR_CHILDREN));
    // The four identifiers from here on are read through references to KovraAppInfo members, so
    // what counts is their text at the time of this call.
    defaults.emplace_back(RCKEY_NS_AD_BANNER_ID, Text(RCVAL_NS_AD_BANNER_ID));
    defaults.emplace_back(RCKEY_NS_AD_INTERSTITIAL_ID, Text(RCVAL_NS_AD_INTERSTITIAL_ID));
    defaults.emplace_back(RCKEY_NS_AD_REWARDED_ID, Text(RCVAL_NS_AD_REWARDED_ID));
    defaults.emplace_back(RCKEY_NS_AD_APPOPENAD_ID, Text(RCVAL_NS_AD_APPOPENAD_ID));
    defaults.emplace_back(RCKEY_NS_AD_CLICK_PROTECT_COUNT, Text(RCVAL_NS_AD_CLICK_PROTECT_COUNT));
    defaults.emplace_back(RCKEY_NS_RATE_TITLE, Text(RCVAL_NS_RATE_TITLE));
    defaults.emplace_back(RCKEY_NS_RATE_TEXT, Text(RCVAL_NS_RATE_TEXT));
    defaults.emplace_back(RCKEY_NS_RATE_APP_STARTED_NUM, Text(RCVAL_NS_RATE_APP_STARTED_NUM));
    defaults.emplace_back(RCKEY_NS_RATE_APP_MIN_SCORE, Text(RCVAL_NS_RATE_APP_MIN_SCORE));
    defaults.emplace_back(RCKEY_NS_RATE_NEXT_SHOW_SEC, Text(RCVAL_NS_RATE_NEXT_SHOW_SEC));
    defaults.emplace_back(RCKEY_NS_MORE_SHOW_LIST_ENABLED, Text(RCVAL_NS_MORE_SHOW_LIST_ENABLED));
    defaults.emplace_back(RCKEY_NS_MORE_TIMER_SEC, Text(RCVAL_NS_MORE_TIMER_SEC));
    defaults.emplace_back(RCKEY_NS_NOTI_ENABLED, Text(RCVAL_NS_NOTI_ENABLED));
    defaults.emplace_back(RCKEY_NS_NOTI_INTERVAL_HOUR, Text(RCVAL_NS_NOTI_INTERVAL_HOUR));
    // The notification title is registered but the message is not, although LoadSettings fills
    // both.
    defaults.emplace_back(RCKEY_NS_NOTI_TITLE, Text(RCVAL_NS_NOTI_TITLE));
    defaults.emplace_back(RCKEY_NS_GAME_FLOW, Text(RCVAL_NS_GAME_FLOW));
    defaults.emplace_back(RCKEY_NS_USER_PROPERTIES_ABTEST, Text(RCVAL_NS_USER_PROPERTIES_ABTEST));
    defaults.emplace_back(RCKEY_NS_USER_PROPERTIES_CUSTOM, Text(RCVAL_NS_USER_PROPERTIES_CUSTOM));
    defaults.emplace_back(RCKEY_NS_GAME_UNLOCK_LEVEL, Text(RCVAL_NS_GAME_UNLOCK_LEVEL));
    defaults.emplace_back(RCKEY_NS_GAME_VIDEO_UNLOCK_LEVEL_CHANCE, Text(RCVAL_NS_GAME_VIDEO_UNLOCK_LEVEL_CHANCE));
    defaults.emplace_back(RCKEY_NS_GAME_MULTIGAME_SCENE, Text(RCVAL_NS_GAME_MULTIGAME_SCENE));
    defaults.emplace_back(RCKEY_NS_GAME_FAST_UNLOCK_GAME_CHANCE, Text(RCVAL_NS_GAME_FAST_UNLOCK_GAME_CHANCE));
    defaults.emplace_back(RCKEY_NS_GAME_UNLOCK_MINIGAME, Text(RCVAL_NS_GAME_UNLOCK_MINIGAME));
    // These three cross-promotion texts come from the settings file and are still empty if
    // LoadSettings has not filled them.
    defaults.emplace_back(RCKEY_NS_GAME_CROSS_PROMOTION_URL, Text(RCVAL_NS_GAME_CROSS_PROMOTION_URL));
    defaults.emplace_back(RCKEY_NS_GAME_CROSS_PROMOTION_JSON, Text(RCVAL_NS_GAME_CROSS_PROMOTION_JSON));
    defaults.emplace_back(RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI, Text(RCVAL_NS_GAME_CROSS_PROMOTION_JSON_MULTI));
    defaults.emplace_back(RCKEY_NS_GAME_SHOW_BANNER_PLACEHOLDER, Text(RCVAL_NS_GAME_SHOW_BANNER_PLACEHOLDER));
    defaults.emplace_back(RCKEY_NS_SF_ENABLE_RANDOM_WEAPON, Text(RCVAL_NS_SF_ENABLE_RANDOM_WEAPON));
    defaults.emplace_back(RCKEY_NS_SF_SURPRISE_GIFT_CHANCE, Text(RCVAL_NS_SF_SURPRISE_GIFT_CHANCE));
    defaults.emplace_back(RCKEY_NS_SF_OFFLINE_BONUS_HOURS, Text(RCVAL_NS_SF_OFFLINE_BONUS_HOURS));
    defaults.emplace_back(RCKEY_NS_IAA_HIGH_LEVEL, Text(RCVAL_NS_IAA_HIGH_LEVEL));
    defaults.emplace_back(RCKEY_NS_IAA_HIGH_SESSION, Text(RCVAL_NS_IAA_HIGH_SESSION));
    defaults.emplace_back(RCKEY_NS_IAA_HIGH_REWARD, Text(RCVAL_NS_IAA_HIGH_REWARD));
}

// Lists 46 keys, of which the four marked false have no line in AddDefaults. The flag is typed in,
// not computed, so moving a key in or out of AddDefaults means changing its row too.
const std::vector<StatManagerConstants::KeyInfo>& StatManagerConstants::Keys() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<KeyInfo> keys = {
        {RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC, true},
        {RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC, true},
        {RCKEY_NS_AD_INTERSTITIAL_LEVEL_ENABLED, true},
        {RCKEY_NS_AD_BANNER_ENABLED, true},
        {RCKEY_NS_AD_BANNER_SIZE, true},
        {RCKEY_NS_AD_BANNER_POSITION, true},
        {RCKEY_NS_AD_ADMANAGER_IMPL, true},
        {RCKEY_NS_GAME_ENABLE_TENJIN, true},
        {RCKEY_NS_AD_TAG_FOR_CHILDREN, true},
        {RCKEY_NS_AD_KOVRAADS_APP_PARAMETER, false},
        {RCKEY_NS_AD_BANNER_ID, true},
        {RCKEY_NS_AD_INTERSTITIAL_ID, true},
        {RCKEY_NS_AD_REWARDED_ID, true},
        {RCKEY_NS_AD_APPOPENAD_ID, true},
        {RCKEY_NS_AD_CLICK_PROTECT_COUNT, true},
        {RCKEY_NS_RATE_TITLE, true},
        {RCKEY_NS_RATE_TEXT, true},
        {RCKEY_NS_RATE_APP_STARTED_NUM, true},
        {RCKEY_NS_RATE_APP_MIN_SCORE, true},
        {RCKEY_NS_RATE_NEXT_SHOW_SEC, true},
        {RCKEY_NS_MORE_SHOW_LIST_ENABLED, true},
        {RCKEY_NS_MORE_TIMER_SEC, true},
        {RCKEY_NS_MORE_POPUP_STARTED_NUM, false},
        {RCKEY_NS_NOTI_ENABLED, true},
        {RCKEY_NS_NOTI_INTERVAL_HOUR, true},
        {RCKEY_NS_NOTI_TITLE, true},
        {RCKEY_NS_NOTI_MESSAGE, false},
        {RCKEY_NS_GAME_FLOW, true},
        {RCKEY_NS_USER_PROPERTIES_ABTEST, true},
        {RCKEY_NS_USER_PROPERTIES_CUSTOM, true},
        {RCKEY_NS_USER_PROPERTIES_RELEASE, false},
        {RCKEY_NS_GAME_UNLOCK_LEVEL, true},
        {RCKEY_NS_GAME_VIDEO_UNLOCK_LEVEL_CHANCE, true},
        {RCKEY_NS_GAME_MULTIGAME_SCENE, true},
        {RCKEY_NS_GAME_FAST_UNLOCK_GAME_CHANCE, true},
        {RCKEY_NS_GAME_UNLOCK_MINIGAME, true},
        {RCKEY_NS_GAME_CROSS_PROMOTION_URL, true},
        {RCKEY_NS_GAME_CROSS_PROMOTION_JSON, true},
        {RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI, true},
        {RCKEY_NS_GAME_SHOW_BANNER_PLACEHOLDER, true},
        {RCKEY_NS_SF_ENABLE_RANDOM_WEAPON, true},
        {RCKEY_NS_SF_SURPRISE_GIFT_CHANCE, true},
        {RCKEY_NS_SF_OFFLINE_BONUS_HOURS, true},
        {RCKEY_NS_IAA_HIGH_LEVEL, true},
        {RCKEY_NS_IAA_HIGH_SESSION, true},
        {RCKEY_NS_IAA_HIGH_REWARD, true},
    };
    return keys;
}

// Writes a member only when a proper text was found for it. After a failed reload the members
// therefore keep what an earlier load gave them; on a first load they are still empty.
void StatManagerConstants::LoadSettings() {
    const std::string path = Content::FullPath("config/remote_defaults.json");
    // Binary mode keeps the bytes as stored, with no line-end translation on Windows.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // If the file did not open, nothing is copied and the parser gets an empty text; the stream is
    // checked after the parse.
    text << in.rdbuf();
    JsonResult parsed = JsonValue::Parse(text.str());
    // Covers a file that did not open, text that does not parse and a top level that is not an
    // object, such as an array. The order matters: the value is looked into only after the parse
    // is known to have succeeded.
    if (!in || !parsed || !parsed.value->IsObject()) {
        Log::Error("StatManagerConstants: cannot read the setting defaults in " + path +
                   (parsed ? std::string() : " (" + parsed.error + ")") + "; they stay empty");
        return;
    }
    // Refers into the parse result, which has to stay in scope until the loop ends.
    const JsonValue& json = *parsed.value;
    // Pairs a member name in the file with the address of the static string it fills, so the loop
    // writes straight to the class members.
    struct Slot {
        const char* name;
        std::string* value;
    };
    // Five rows use the remote key itself as the member name in the file; the first has no remote
    // key and uses a plain name. A new setting read from this file needs a row here.
    const Slot slots[] = {
        {"TENJIN_KEY", &TENJIN_KEY},
        {RCKEY_NS_NOTI_TITLE, &RCVAL_NS_NOTI_TITLE},
        {RCKEY_NS_NOTI_MESSAGE, &RCVAL_NS_NOTI_MESSAGE},
        {RCKEY_NS_GAME_CROSS_PROMOTION_URL, &RCVAL_NS_GAME_CROSS_PROMOTION_URL},
        {RCKEY_NS_GAME_CROSS_PROMOTION_JSON, &RCVAL_NS_GAME_CROSS_PROMOTION_JSON},
        {RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI, &RCVAL_NS_GAME_CROSS_PROMOTION_JSON_MULTI},
    };
    for (const Slot& slot : slots) {
        const JsonValue* value = json.Find(slot.name);
        // A number or object under the right name is treated like a missing member. An empty
        // string passes the test and is stored without a log line.
        if (value && value->IsString()) {
            *slot.value = value->AsString();
        } else {
            // The loop goes on after this, so one bad member does not keep the later ones from
            // loading.
            Log::Error(std::string("StatManagerConstants: ") + path + " has no text member \"" + slot.name + "\"");
        }
    }
}

}  // namespace kovra
