// The shipped levels and vehicles as the coin loop needs them: nine of each, priced, every prop
// kind in use somewhere, every level walled and floored (out to far beyond where a rider can be
// thrown), and no launch spot whose straight line runs into the same fixed block every time.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/ObstacleStopTruck.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"

namespace kovra::test {
namespace {

class ShippedContent : public LevelSceneWorld {
protected:
    // Calls visit on o itself first, then depth-first on everything below it, so a template's root
    // is checked too.
    static void Walk(const Object& o, const std::function<void(const Object&)>& visit) {
        visit(o);
        for (const Object* c : o.Children()) Walk(*c, visit);
    }
};

TEST_F(ShippedContent, NineLevelsAndNineVehiclesNumberedNamedAndPricedUpward) {
    ASSERT_EQ(M().levelPrefabList.size(), 9u);
    ASSERT_EQ(M().truckAndRagdollPrefabList.size(), 9u);
    std::set<std::string> names;
    int lastPrice = -1;
    for (size_t i = 0; i < M().levelPrefabList.size(); ++i) {
        const Level* l = M().levelPrefabList[i].GetComponent<Level>();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->levelNo, static_cast<int>(i) + 1);
        EXPECT_GT(l->coins, lastPrice) << l->levelName;
        lastPrice = l->coins;
        EXPECT_TRUE(names.insert(l->levelName).second) << l->levelName;
    }
    lastPrice = -1;
    for (size_t i = 0; i < M().truckAndRagdollPrefabList.size(); ++i) {
        const TruckAndRagdoll* v = M().truckAndRagdollPrefabList[i].GetComponent<TruckAndRagdoll>();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->vehcileNo, static_cast<int>(i) + 1);
        EXPECT_GT(v->coins, lastPrice) << v->vechileName;
        lastPrice = v->coins;
        EXPECT_TRUE(names.insert(v->vechileName).second) << v->vechileName;
    }
    EXPECT_EQ(MyShopManager::HolderHeight(static_cast<int>(M().truckAndRagdollPrefabList.size())), 1200);
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

TEST_F(ShippedContent, EveryPropKindIsUsedAndEveryLevelIsWalledAndFloored) {
    const std::set<std::string> kinds{"ObstacleStopTruck", "NCPTruck",        "Goal",         "Spring",
                                      "MyExplosive",       "MyPizza",         "MyPathFollow", "motionStretch",
                                      "MyReceiver",        "TutorialTrigger", "GlassPane"};
    std::set<std::string> used;
    for (const TemplateRef& t : M().levelPrefabList) {
        SCOPED_TRACE(t.path);
        std::set<std::string> names;
        Walk(*t.Root(), [&](const Object& o) {
            names.insert(o.Name());
            for (const Component* c : o.Components())
                if (kinds.count(c->Type().name)) used.insert(c->Type().name);
        });
        for (const char* part : {"Ground", "WallLeft", "WallRight", "WallEnd", "WallBack", "StopBarrier"})
            EXPECT_TRUE(names.count(part)) << part;
    }
    EXPECT_EQ(used, kinds);
}

// A rider thrown far over a wall (a bus can throw one about 90 m) must still land and come to
// rest, or the run never ends: solid floor at road height everywhere within 500 m of the lane.
TEST_F(ShippedContent, EveryLevelHasFloorAtRoadHeightFor500MetresAround) {
    constexpr float REACH = 500, STEP = 5;
    for (const TemplateRef& t : M().levelPrefabList) {
        struct Slab {
            float x0, x1, z0, z1;
        };
        std::vector<Slab> floor;
        Walk(*t.Root(), [&](const Object& o) {
            auto* box = o.GetComponent<BoxCollider>();
            if (!box || box->isTrigger || o.Layer() != GROUND_LAYER || o.GetComponentInParent<RigidBody>()) return;
            Quat r = o.Rotation();
            if (std::abs(r.w) < 0.9999f) return;  // ramps and kickers lie on top of the floor
            Vec3 scale = o.LossyScale(), centre = o.Position() + Vec3::Scale(box->center, scale),
                 half = Vec3::Scale(box->size, scale) * 0.5f;
            if (std::abs(centre.y + half.y) > 0.01f) return;  // its top is not at road height
            floor.push_back({centre.x - half.x, centre.x + half.x, centre.z - half.z, centre.z + half.z});
        });
        int uncovered = 0;
        for (float x = -REACH; x <= REACH; x += STEP)
            for (float z = -REACH; z <= REACH; z += STEP) {
                bool covered = std::any_of(floor.begin(), floor.end(), [&](const Slab& s) {
                    return x >= s.x0 && x <= s.x1 && z >= s.z0 && z <= s.z1;
                });
                if (!covered && uncovered++ == 0) ADD_FAILURE() << t.path << ": no floor at x " << x << ", z " << z;
            }
        EXPECT_EQ(uncovered, 0) << t.path;
    }
}

TEST_F(ShippedContent, NoLaunchLineRunsStraightIntoAFixedBlock) {
    constexpr float HALF_WIDEST_TRUCK = 1.4f;
    for (const TemplateRef& t : M().levelPrefabList) {
        const Level* level = t.GetComponent<Level>();
        // The nearest stop barrier ends the stretch to check. With none found, this large value
        // leaves every block beyond the spot in the check.
        float barrierZ = 1e9f;
        Walk(*t.Root(), [&](const Object& o) {
            if (o.GetComponent<ObstacleStopTruck>()) barrierZ = std::min(barrierZ, o.Position().z);
        });
        for (const ObjectRef& h : level->TruckAndRagdollHolderList) {
            Vec3 spot = h.Get()->Position();
            Walk(*t.Root(), [&](const Object& o) {
                auto* box = o.GetComponent<BoxCollider>();
                // Triggers don't stop a truck, and a box under a RigidBody is not fixed.
                // rfind(..., 0) != 0 means "does not start with", so WallLeft is skipped, while
                // HighWall names need their own test.
                bool fixedBlock = box && !box->isTrigger && !o.GetComponentInParent<RigidBody>() &&
                                  o.Layer() != GROUND_LAYER && !o.GetComponent<ObstacleStopTruck>() &&
                                  o.Name().rfind("Wall", 0) != 0 &&
                                  o.Name().rfind("HighWall", 0) != 0;  // not the lane walls
                if (!fixedBlock) return;
                Vec3 p = o.Position(), half = o.LossyScale() * 0.5f;
                bool ahead = p.z > spot.z && p.z < barrierZ;
                // Half the block plus half the truck: a block 2 wide reaches 1 + 1.4 = 2.4 to each
                // side, so one centred 2 from the spot's x is in line and one 3 away is clear.
                bool inLine = std::abs(p.x - spot.x) < half.x + HALF_WIDEST_TRUCK;
                // Compares the underside: with the spot at y 0, a block 2 high centred at y 4
                // starts at 3, above 2.5, and is passed under.
                bool low = p.y - half.y < spot.y + 2.5f;
                EXPECT_FALSE(ahead && inLine && low)
                    << "level " << level->levelNo << ": " << o.Name() << " blocks the spot at x " << spot.x;
            });
        }
    }
}

}  // namespace
}  // namespace kovra::test
