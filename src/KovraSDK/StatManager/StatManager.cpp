#include "KovraSDK/StatManager/StatManager.h"

#include <cstdint>
#include <cstdlib>

#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

void StatManager::MyStart() {
    // No cloud services are connected yet: nothing is fetched, so remoteFetched stays false and
    // every remote read gives its in-app default.
    Log::Info("StatManager.MyStart: no cloud services connected, remote values keep their defaults");
}

void StatManager::LogSimpleEvent(const std::string& s) { Log::Info("LogSimpleEvent " + s); }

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
