// The figures of one run that designers, the missions and the balance report read: level,
// vehicle, power, damage, coins, game seconds, how far the truck travelled, how high and how far
// the rider got, its hits, when it was jumped free and the barrels set off. The level
// controller owns one, starts it at the launch and feeds it every physics step of the drive; the
// same text goes to the log at the end of the run and to the autoplay lines. Main thread only.
#pragma once

#include <string>

#include "platform/math.h"

namespace kovra {

struct RunSummary {
    int level = 0;
    int vehicle = 0;
    float power = 0;
    int damage = 0;
    int coins = 0;
    float seconds = 0;        // game seconds since the launch
    float truckDistance = 0;  // metres along the truck's path
    float riderHeight = 0;    // greatest height of the rider's main body (world y, metres)
    float riderRise = 0;      // greatest height of the rider's main body above its launch spot
    float riderDistance = 0;  // farthest the rider's main body got from its launch spot, along the ground
    int hits = 0;             // counted bone impacts
    int headHits = 0;         // of those, on the head
    float jumpSeconds = -1;   // game seconds from the launch to the jump free, -1 without one
    int blasts = 0;           // barrels the truck or the rider set off

    void Begin(int levelNo, int vehicleNo, float launchPower, Vec3 truckAt, Vec3 riderAt);
    // One physics step of the drive: the truck's and the rider's placement now.
    void Track(Vec3 truckAt, Vec3 riderAt);
    // "level 1 vehicle 1 power 0.500 damage 12 coins 100 game seconds 9.84 truck distance
    // 23.10 rider height 4.02 rider rise 2.10 rider distance 18.50 hits 7 head hits 2 jump 0.84 blasts 0"
    // (jump reads "none" without one)
    std::string Text() const;

private:
    Vec3 lastTruck_{};
    Vec3 riderStart_{};
    bool started_ = false;
};

}  // namespace kovra
