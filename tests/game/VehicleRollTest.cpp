// Every shipped vehicle rolls off at any launch power of the slider's range: its wheels roll
// along its forward axis and grip sideways, so even the weakest push moves it (a truck that slid
// on its wheels stood still below a quarter of the range).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameWorld.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "support/LevelRun.h"

namespace kovra::test {
namespace {

class VehicleRoll : public LevelSceneWorld {
protected:
    // Horizontal distance the truck covers in `seconds` after a launch at `power`, on level 1
    // with vehicle `vehicle`, the player jumping when the tutorial asks.
    float Distance(int vehicle, float power, float seconds) {
        MyShopManager::SetUnlockedVehciles({1, vehicle});
        MyShopManager::SetSelectedVehcile(vehicle);
        MyShopManager::SetSelectedLevel(1);
        EXPECT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        MyLevelManager* m = MyLevelManager::instance;
        MyTruck* truck = m->myTruck.Get();
        if (!truck) return -1;
        EXPECT_EQ(truck->GetObject().GetComponent<TruckAndRagdoll>()->vehcileNo, vehicle);
        LaunchRun(*engine, power);
        Vec3 from = truck->GetObject().Position();
        float start = Time::Now();
        for (int frame = 0; frame < 60 * 30 && Time::Now() - start < seconds; ++frame) {
            Step();
            if (m->CurrentTutorialAction() == TutorialTrigger::Action::JUMP) m->OnGameJumpButton();
            if (m->currentState != MyLevelManager::State::GO) break;
        }
        Vec3 d = truck->GetObject().Position() - from;
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
};

TEST_F(VehicleRoll, EveryVehicleLeavesAtEveryPowerAndAStrongerLaunchGoesFarther) {
    int vehicles = static_cast<int>(M().truckAndRagdollPrefabList.size());
    ASSERT_GE(vehicles, 1);
    for (int v = 1; v <= vehicles; ++v) {
        float last = 0;
        for (float power : {0.1f, 0.3f, 0.6f, 0.9f}) {
            // Over the first 1.2 s: the fastest launches are over the first ramp within 1.5 s, and
            // a crash there may end a strong launch short of a weaker one.
            float d = Distance(v, power, 1.2f);
            EXPECT_GT(d, 1.0f) << "vehicle " << v << " at power " << power;
            EXPECT_GT(d, last) << "vehicle " << v << " at power " << power << ": " << d;
            last = d;
        }
    }
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

}  // namespace
}  // namespace kovra::test
