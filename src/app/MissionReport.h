// The missions part of a balance run: which missions the bot's runs met, read back from the
// lines the bot prints ("mission 1 2 coins 500: Hit the head 5 times" once per level, then
// "... missions 010" at the end of each run line), as missions.csv and summary lines that flag a
// mission no run met or nearly every run met. Pure functions over plain values. Any thread.
#pragma once

#include <string>
#include <vector>

namespace kovra {

struct MissionShare {
    int level = 0, index = 0;  // index from 1, in the file's order
    int coins = 0;
    std::string text;
    int runs = 0, met = 0;  // runs of the level, and those that met it
    double Share() const { return runs > 0 ? static_cast<double>(met) / runs : 0; }
};

// Met by more than this share of runs: hardly a goal.
constexpr double MISSION_NEARLY_EVERY_RUN = 0.9;

// Adds the mission and run lines of one unit's output to `shares` (kept by level and index).
void CountMissionLines(const std::string& text, std::vector<MissionShare>& shares);
std::string MissionsCsv(const std::vector<MissionShare>& shares);
// Per mission its share, flagged when never met or met by nearly every run; then the coins all
// missions pay and how many median runs unlock everything with them.
std::string MissionSummaryText(const std::vector<MissionShare>& shares, long long totalPrice, int startCoins,
                               double medianCoins);

}  // namespace kovra
