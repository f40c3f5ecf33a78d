// The figures of one run that designers and the balance report read: level, vehicle, power,
// damage, coins, game seconds, how far the truck travelled and how high the rider got. The level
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

    void Begin(int levelNo, int vehicleNo, float launchPower, Vec3 truckAt, float riderY);
    // One physics step of the drive: the truck's and the rider's placement now.
    void Track(Vec3 truckAt, float riderY);
    // "level 1 vehicle 1 power 0.500 damage 12 coins 100 game seconds 9.84 truck distance
    // 23.10 rider height 4.02"
    std::string Text() const;

private:
    Vec3 lastTruck_{};
    bool started_ = false;
};

}  // namespace kovra
