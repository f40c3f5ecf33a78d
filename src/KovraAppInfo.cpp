/*
 * Copies named settings into the static fields of KovraAppInfo by looking up each key in a small
 * table of names and field pointers.
 */
#include "KovraAppInfo.h"

#include "platform/log.h"

namespace kovra {

void KovraAppInfo::Configure(const std::vector<std::pair<std::string, std::string>>& settings) {
    struct Slot {
        const char* name;
        std::string* value;
    };
    // A new setting needs a row here besides its field. Names must match exactly, and if a key
    // comes twice the later value stays.
    const Slot slots[] = {
        {"ANDROID_GOOGLE_TEST_DEVICE_ID", &ANDROID_GOOGLE_TEST_DEVICE_ID},
        {"IOS_GOOGLE_TEST_DEVICE_ID", &IOS_GOOGLE_TEST_DEVICE_ID},
        {"banner", &banner},
        {"interstitial", &interstitial},
        {"interstitial_phase", &interstitial_phase},
        {"rewarded", &rewarded},
        {"appopenad", &appopenad},
    };
    for (const auto& [key, value] : settings) {
        bool known = false;
        for (const Slot& slot : slots) {
            if (key == slot.name) {
                *slot.value = value;
                known = true;
                break;
            }
        }
        if (!known) Log::Error("KovraAppInfo: unknown setting '" + key + "' ignored");
    }
}

}  // namespace kovra
