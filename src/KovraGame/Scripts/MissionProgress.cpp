/*
 * Keeps one stored flag per mission key and settles a finished run against its level's missions.
 * Settle passes over missions already done or not met, flags the others while adding up their
 * coins, and writes once after the loop. The flag is what stops a second payment, so it must be
 * set for each mission whose coins are counted.
 */
#include "KovraGame/Scripts/MissionProgress.h"

#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraSDK/Utils/StoredFlag.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace kovra {

bool MissionProgress::IsDone(const Mission& mission) { return StoredFlag::Get(mission.key, false); }

int MissionProgress::Stars(int levelNo, const MissionBook& book) {
    int stars = 0;
    for (const Mission& m : book.ForLevel(levelNo)) stars += IsDone(m);
    return stars;
}

std::vector<Mission> MissionProgress::Settle(const RunSummary& run, const MissionBook& book) {
    std::vector<Mission> done;
    int coins = 0;
    for (const Mission& m : book.ForLevel(run.level)) {
        if (IsDone(m) || !MissionBook::Met(m, run)) continue;
        PreferenceStore::SetInt(m.key, 1);
        coins = MyShopManager::SaturatingAdd(coins, m.coins);
        done.push_back(m);
        Log::Info("Mission done: level " + std::to_string(run.level) + " \"" + m.text + "\" pays " +
                  std::to_string(m.coins));
    }
    // Nothing was flagged, so there is nothing to save.
    if (done.empty()) return done;
    // The flags and the coins go into one save: a crash cannot pay without marking, or mark
    // without paying.
    if (coins > 0) MyShopManager::AddPlayerCoin(coins);
    else PreferenceStore::Save();
    return done;
}

}  // namespace kovra
