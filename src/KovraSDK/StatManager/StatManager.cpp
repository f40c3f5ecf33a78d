#include "KovraSDK/StatManager/StatManager.h"

#include <cstdint>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "KovraAppInfo.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

void StatManager::MyStart() {
    // No cloud services are connected yet: nothing is fetched, so remoteFetched stays false and
    // every remote read gives its in-app default.
    Log::Info("StatManager.MyStart: no cloud services connected, remote values keep their defaults");
}

std::string StatManager::GetValueStr(const std::string& key) {
    using C = StatManagerConstants;
    struct Default {
        const char* key;
        std::string value;
    };
    const Default defaults[] = {
        {C::RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC, std::to_string(C::RCVAL_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC)},
        {C::RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC, std::to_string(C::RCVAL_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC)},
        {C::RCKEY_NS_AD_BANNER_ENABLED, std::to_string(C::RCVAL_NS_AD_BANNER_ENABLED)},
        {C::RCKEY_NS_AD_BANNER_SIZE, C::RCVAL_NS_AD_BANNER_SIZE},
        {C::RCKEY_NS_AD_BANNER_POSITION, C::RCVAL_NS_AD_BANNER_POSITION},
        {C::RCKEY_NS_AD_ADMANAGER_IMPL, C::RCVAL_NS_AD_ADMANAGER_IMPL},
        {C::RCKEY_NS_AD_TAG_FOR_CHILDREN, std::to_string(C::RCVAL_NS_AD_TAG_FOR_CHILDREN)},
        {C::RCKEY_NS_AD_BANNER_ID, KovraAppInfo::banner},
        {C::RCKEY_NS_AD_INTERSTITIAL_ID, KovraAppInfo::interstitial},
        {C::RCKEY_NS_AD_REWARDED_ID, KovraAppInfo::rewarded},
        {C::RCKEY_NS_AD_APPOPENAD_ID, KovraAppInfo::appopenad},
        {C::RCKEY_NS_AD_CLICK_PROTECT_COUNT, std::to_string(C::RCVAL_NS_AD_CLICK_PROTECT_COUNT)},
    };
    for (const Default& d : defaults)
        if (key == d.key) return d.value;
    return "";
}

int32_t StatManager::GetValueInt(const std::string& key) {
    std::string text = GetValueStr(key);
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos) return 0;
    std::string number = text.substr(begin, end - begin + 1);
    char* stop = nullptr;
    errno = 0;
    long long value = std::strtoll(number.c_str(), &stop, 10);
    if (stop == number.c_str() || *stop != 0 || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}

bool StatManager::GetValueBoolean(const std::string& key) { return GetValueStr(key) == "1"; }

void StatManager::LogSimpleEvent(const std::string& s) { Log::Info("LogSimpleEvent " + s); }

void StatManager::LogNormalEvent(const std::string& name, const std::string& key, const std::string& value) {
    Log::Info("LogNormalEvent " + name + " " + key + "=" + value);
}

void StatManager::LogSelectLevel(const std::string& game_id, int level) {
    Log::Info(std::string("LogSelectLevel ") + StatManagerConstants::EVENT_NS_GAME_START_LEVEL +
              " level=" + LevelParameter(game_id, level));
}

void StatManager::LogFinishLevel(const std::string& game_id, int level, bool isWin) {
    (void)isWin;  // every run ends with the same event
    Log::Info(std::string("LogFinishLevel ") + StatManagerConstants::EVENT_NS_GAME_END_LEVEL +
              " level=" + LevelParameter(game_id, level));
}

std::string StatManager::LevelParameter(const std::string& game_id, int level) {
    // Widened first so that the most negative int has a magnitude.
    int64_t value = level;
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return game_id + (value < 0 ? "-" : "") + digits;
}

}  // namespace kovra
