/*
 * Keeps running totals for one run: Begin clears them and stores the starting point, Track adds
 * each step's movement, and Text formats the result.
 */
#include "KovraGame/Scripts/RunSummary.h"

#include <algorithm>
#include <cstdio>

namespace kovra {

void RunSummary::Begin(int levelNo, int vehicleNo, float launchPower, Vec3 truckAt, float riderY) {
    *this = RunSummary{};
    level = levelNo;
    vehicle = vehicleNo;
    power = launchPower;
    riderHeight = riderY;
    lastTruck_ = truckAt;
    started_ = true;
}

void RunSummary::Track(Vec3 truckAt, float riderY) {
    // Steps before Begin are ignored, as there is no starting point to measure from.
    if (!started_) return;
    // Sums the path length, not the net displacement: x going 0, 3, 1 gives 3 + 2 = 5.
    truckDistance += Vec3::Distance(truckAt, lastTruck_);
    lastTruck_ = truckAt;
    riderHeight = std::max(riderHeight, riderY);
}

std::string RunSummary::Text() const {
    char line[256];
    std::snprintf(line, sizeof line,
                  "level %d vehicle %d power %.3f damage %d coins %d game seconds %.2f truck distance %.2f "
                  "rider height %.2f",
                  level, vehicle, static_cast<double>(power), damage, coins, static_cast<double>(seconds),
                  static_cast<double>(truckDistance), static_cast<double>(riderHeight));
    return line;
}

}  // namespace kovra
