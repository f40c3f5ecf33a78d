/*
 * Gathers a run's figures: Begin clears everything and stores the launch spots, Track then adds
 * the truck's step and raises the rider's maxima, and Text formats the result. Track does nothing
 * before Begin.
 */
#include "KovraGame/Scripts/RunSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kovra {

void RunSummary::Begin(int levelNo, int vehicleNo, float launchPower, Vec3 truckAt, Vec3 riderAt) {
    *this = RunSummary{};
    level = levelNo;
    vehicle = vehicleNo;
    power = launchPower;
    riderHeight = riderAt.y;
    lastTruck_ = truckAt;
    riderStart_ = riderAt;
    started_ = true;
}

void RunSummary::Track(Vec3 truckAt, Vec3 riderAt) {
    if (!started_) return;
    // Sums the straight pieces between calls, so a truck that drives out and back keeps adding
    // distance.
    truckDistance += Vec3::Distance(truckAt, lastTruck_);
    lastTruck_ = truckAt;
    riderHeight = std::max(riderHeight, riderAt.y);
    // Starts at 0 and never goes negative: a rider launched at y 1.5 that peaks at 4 has rise 2.5,
    // one that only falls has 0.
    riderRise = std::max(riderRise, riderAt.y - riderStart_.y);
    const float dx = riderAt.x - riderStart_.x, dz = riderAt.z - riderStart_.z;
    riderDistance = std::max(riderDistance, std::sqrt(dx * dx + dz * dz));
}

std::string RunSummary::Text() const {
    char jump[32] = "none";
    // A jump at exactly 0 seconds still counts; only negative values print "none".
    if (jumpSeconds >= 0) std::snprintf(jump, sizeof jump, "%.2f", static_cast<double>(jumpSeconds));
    char line[320];
    std::snprintf(line, sizeof line,
                  "level %d vehicle %d power %.3f damage %d coins %d game seconds %.2f truck distance %.2f "
                  "rider height %.2f rider rise %.2f rider distance %.2f hits %d head hits %d jump %s blasts %d",
                  level, vehicle, static_cast<double>(power), damage, coins, static_cast<double>(seconds),
                  static_cast<double>(truckDistance), static_cast<double>(riderHeight), static_cast<double>(riderRise),
                  static_cast<double>(riderDistance), hits, headHits, jump, blasts);
    return line;
}

}  // namespace kovra
