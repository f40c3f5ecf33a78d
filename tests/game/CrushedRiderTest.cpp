// A rider crushed by a vehicle: fallen on it, or pressed against a wall by a truck that keeps
// driving. The pressed contacts must not pay as new impacts step after step, and the death watch
// must end the run in its normal time (a few seconds, far from the run's time limit).
#include <gtest/gtest.h>

#include <string>

#include "GameWorld.h"
#include "KovraGame/Scripts/MyRagdoll.h"

namespace kovra::test {
namespace {

class CrushedRider : public GameWorld {
protected:
    struct Outcome {
        float seconds = 0;    // from the start of the watch until the ragdoll is dead
        int laterDamage = 0;  // damage paid after the first two seconds
    };
    // Steps until the ragdoll is dead (at most 70 s).
    Outcome Watch(MyLevelManager& manager, MyRagdoll& ragdoll) {
        float start = Time::Now();
        StepSeconds(2);
        int settled = manager.DamageCount();
        while (ragdoll.GetState() != MyRagdoll::State::DEAD && Time::Now() - start < 70) StepSeconds(0.25f);
        return {Time::Now() - start, manager.DamageCount() - settled};
    }
    MyRagdoll* Rider(Vec3 at, Quat rotation) {
        Object* rider = Instantiate(TemplateRef{"templates/ragdoll/ragdoll.json"}, at, rotation);
        auto* ragdoll = rider ? rider->GetComponent<MyRagdoll>() : nullptr;
        if (ragdoll) ragdoll->SetKinematicRecursive(rider, false);
        return ragdoll;
    }
};

TEST_F(CrushedRider, APinnedRiderStopsPayingAndItsRunEnds) {
    struct Case {
        const char* name;
        const char* vehicle;
        float roll;  // degrees about the forward axis: 180 on its roof, 90 on its side
        Vec3 at;
        bool drives;  // pressed against a wall by the vehicle's own drive instead of its weight
    } cases[] = {
        {"PickupOnItsRoof", "templates/vehicles/vehicle1.json", 180, {0, 2.2f, 0}, false},
        {"BusOnItsRoof", "templates/vehicles/vehicle5.json", 180, {0, 3.5f, 0}, false},
        {"BusOnItsSide", "templates/vehicles/vehicle5.json", 90, {1.2f, 2.5f, 0}, false},
        {"PickupDrivingIntoAWall", "templates/vehicles/vehicle1.json", 0, {0, 0.05f, -9}, true},
        {"BusDrivingIntoAWall", "templates/vehicles/vehicle5.json", 0, {0, 0.05f, -9}, true},
    };
    for (const Case& c : cases) {
        MyLevelManager* manager = MakeController(MyLevelManager::State::GO, 3);
        Object* ground = Ground();
        Object* wall = Box("Wall", {0, 2, 1}, {20, 4, 1});
        MyRagdoll* ragdoll = Rider({0, 0.3f, 0}, Quat::AngleAxis(90, Vec3::Up()) * Quat::AngleAxis(90, Vec3::Right()));
        ASSERT_NE(ragdoll, nullptr);
        Object* vehicle = Instantiate(TemplateRef{c.vehicle}, c.at, Quat::AngleAxis(c.roll, Vec3::Forward()));
        ASSERT_NE(vehicle, nullptr);
        auto* truck = vehicle->GetComponent<MyTruck>();
        Step();
        truck->SetKinematic(false);
        if (c.drives) truck->SetSpeedAcceleration(truck->max_speed, truck->max_acceleration);
        Outcome o = Watch(*manager, *ragdoll);
        EXPECT_EQ(ragdoll->GetState(), MyRagdoll::State::DEAD) << c.name;
        EXPECT_LT(o.seconds, 12) << c.name;
        EXPECT_LT(o.laterDamage, 200) << c.name;
        for (Object* o : {&manager->GetObject(), ground, wall, &ragdoll->GetObject(), vehicle}) Destroy(o);
        Step();
    }
}

}  // namespace
}  // namespace kovra::test
