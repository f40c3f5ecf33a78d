// Which missions the player has met, kept in the stored settings (one flag per mission key), and
// the settling of a finished run: the missions it met for the first time are marked and their
// coins paid in the same save, so a mission pays once however often it is met. Main thread only.
#pragma once

#include <vector>

#include "KovraGame/Scripts/MissionBook.h"

namespace kovra {

class MissionProgress {
public:
    static bool IsDone(const Mission& mission);
    // Missions of the level met so far: its stars in the shop row.
    static int Stars(int levelNo, const MissionBook& book = MissionBook::Shared());
    // Marks and pays the missions of the run's level that the run met and that were not done
    // yet; returns them in the file's order (empty when none).
    static std::vector<Mission> Settle(const RunSummary& run, const MissionBook& book = MissionBook::Shared());
};

}  // namespace kovra
