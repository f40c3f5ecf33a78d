// Level and vehicle assembly on the game's own templates: fall-backs with their log lines, trial
// numbers, the holder cycle, rebuilding, the freeze until launch; and the content rules every
// level, vehicle and ragdoll template must keep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyExplosive.h"
#include "KovraGame/Scripts/MyPathFollow.h"
#include "KovraGame/Scripts/MyReceiver.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/ObstacleStopTruck.h"
#include "KovraGame/Scripts/RagdollRigidBody.h"
#include "KovraGame/Scripts/Spring.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraGame/Scripts/TutorialTrigger.h"
#include "KovraGame/Scripts/motionStretch.h"
#include "platform/effects.h"

namespace kovra::test {
namespace {

// Position carries meaning in both lists: Build() hands them to the controller in this order, and
// the content tests expect entry i to hold number i + 1 and to cost more than the entry before it.
// A new template belongs at the end, with the next number and a higher price.
const char* LEVELS[] = {"templates/levels/level1.json", "templates/levels/level2.json", "templates/levels/level3.json"};
const char* VEHICLES[] = {"templates/vehicles/vehicle1.json", "templates/vehicles/vehicle2.json",
                          "templates/vehicles/vehicle3.json"};
// Both texts are counted in the log, so they have to follow the game's own wording, odd spelling
// included. A change on one side only makes the expected counts of 1 come out as 0.
const char* LEVEL_FALLBACK = "shopManager.SelectedLevel no exists, fall back to 1";
const char* VEHICLE_FALLBACK = "shopManager.SelectedVehcile no exists, fall back to 1";

// Shared base for the assembly tests. The stored selection has to be set before Build(), because
// the level and the vehicle already stand when Build() returns, without a Step().
class Assembly : public GameWorld {
protected:
    // The controller with the game's template lists, built like the level scene builds it.
    MyLevelManager* Build(std::vector<const char*> extraLevels = {}) {
        Object* holder = CreateObject("LevelHolder");
        Object* o = CreateObject("LevelManager");
        // The object stays inactive while its lists and holder are filled in. Activating it at the
        // end is what lets the controller assemble, and by then it has to know every template.
        o->SetActive(false);
        auto* manager = o->AddComponent<MyLevelManager>();
        for (const char* p : LEVELS) manager->levelPrefabList.push_back({p});
        // Extra levels go behind the three standard ones, so the first extra is chosen as level 4.
        for (const char* p : extraLevels) manager->levelPrefabList.push_back({p});
        for (const char* p : VEHICLES) manager->truckAndRagdollPrefabList.push_back({p});
        manager->LevelHolder = holder;
        o->SetActive(true);
        return manager;
    }
    // Counts T under every root of the scene, not just under LevelHolder, so a vehicle left
    // standing outside the level is found too. Callers Step() after a rebuild first, so that
    // replaced objects are gone before the count.
    template <class T>
    int CountLive() {
        int n = 0;
        for (Object* root : RootObjects()) {
            // A fresh list for each root keeps one root's finds from being added to the total
            // again with the next.
            std::vector<T*> found;
            root->GetComponentsInChildren<T>(found);
            n += static_cast<int>(found.size());
        }
        return n;
    }
};

// One row of the selection table: the stored numbers, the trial switch with its own numbers, then
// what should be built and how many fall-back lines each kind should log. Rows are filled by
// position, so a field added or moved here shifts the values of every row below.
struct Selection {
    const char* name;
    int selectedLevel, selectedVehicle;
    bool trial;
    int trialLevel, trialVehicle;
    int builtLevel, builtVehicle;
    size_t levelFallbacks, vehicleFallbacks;
};
// GoogleTest finds this by argument type and prints the row's name in a failure instead of its raw
// bytes.
void PrintTo(const Selection& c, std::ostream* os) { *os << c.name; }

class AssemblySelection : public Assembly, public ::testing::WithParamInterface<Selection> {};

TEST_P(AssemblySelection, BuildsTheStoredNumbersOrFallsBackToOne) {
    const Selection& c = GetParam();
    // All five values are written before Build(), which reads them while assembling. The trial
    // numbers are stored in every case, so the rows with trial off also show that they are then
    // ignored.
    MyShopManager::SetSelectedLevel(c.selectedLevel);
    MyShopManager::SetSelectedVehcile(c.selectedVehicle);
    MyShopManager::SetIsTrailPlay(c.trial);
    MyShopManager::SetTrialPlayLevel(c.trialLevel);
    MyShopManager::SetTrialPlayVechile(c.trialVehicle);
    MyLevelManager* manager = Build();
    ASSERT_NE(manager->currentLevelObject.Get(), nullptr);
    EXPECT_EQ(manager->currentLevelObject->levelNo, c.builtLevel);
    ASSERT_NE(manager->CurrentTruckAndRagdoll(), nullptr);
    EXPECT_EQ(manager->CurrentTruckAndRagdoll()->GetComponent<TruckAndRagdoll>()->vehcileNo, c.builtVehicle);
    EXPECT_EQ(LogCount(LEVEL_FALLBACK), c.levelFallbacks);
    EXPECT_EQ(LogCount(VEHICLE_FALLBACK), c.vehicleFallbacks);
    EXPECT_EQ(MyShopManager::SelectedLevel(), c.selectedLevel);  // the stored choice is kept
    EXPECT_EQ(MyShopManager::SelectedVehcile(), c.selectedVehicle);
    // The streamed front() is evaluated only when the check fails, that is when there is at least
    // one line, so an empty list is never asked for its first element.
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

// With three levels and three vehicles, 7 and 9 lie above the range and 0 and -4 below it; each
// falls back to 1 with one log line of its kind. In MissingTrialLevel the trial pair 8 and 3
// replaces the stored 1 and 1: level 8 falls back to 1 with one line, while vehicle 3 is built as
// asked. The names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Numbers, AssemblySelection,
                         ::testing::Values(Selection{"Stored", 2, 3, false, 0, 0, 2, 3, 0, 0},
                                           Selection{"MissingLevel", 7, 2, false, 0, 0, 1, 2, 1, 0},
                                           Selection{"MissingVehicle", 3, 9, false, 0, 0, 3, 1, 0, 1},
                                           Selection{"MissingBoth", 0, -4, false, 0, 0, 1, 1, 1, 1},
                                           Selection{"TrialNumbersWin", 1, 1, true, 3, 2, 3, 2, 0, 0},
                                           Selection{"MissingTrialLevel", 1, 1, true, 8, 3, 1, 3, 1, 0}),
                         [](const ::testing::TestParamInfo<Selection>& info) { return std::string(info.param.name); });

// Level 3 has three holders: the angle button cycles 0, 1, 2, 0 and the vehicle sits on each
// with zero local offset; the holder's placeholder is gone the first time.
TEST_F(Assembly, AngleButtonCyclesTheHolders) {
    MyShopManager::SetSelectedLevel(3);
    MyLevelManager* manager = Build();
    Level* level = manager->currentLevelObject.Get();
    ASSERT_EQ(level->TruckAndRagdollHolderList.size(), 3u);
    Object* vehicle = manager->CurrentTruckAndRagdoll();
    Step();
    // Assembly has already used holder 0, so the first press gives 1. The fourth press comes back
    // to holder 1, which shows that a holder visited before takes the vehicle again and has kept
    // nothing else.
    for (int expected : {1, 2, 0, 1}) {
        manager->OnChangeAngleButton();
        Step();
        EXPECT_EQ(level->CurrentTruckAndRagdollHolderIndex(), expected);
        Object* holder = level->GetCurrentTruckAndRagdollHoder();
        EXPECT_EQ(vehicle->Parent(), holder);
        EXPECT_EQ(vehicle->LocalPosition(), Vec3::Zero());
        // The local offset is compared exactly because it is set to zero, while the world
        // positions are worked out through the parents and get a small tolerance for rounding.
        EXPECT_NEAR(Vec3::Distance(vehicle->Position(), holder->Position()), 0, 1e-5f);
        EXPECT_EQ(holder->ChildCount(), 1u);  // the placeholder marker was removed
    }
    // Moving between holders must carry the same vehicle along, so the controller's truck is still
    // the one on the object fetched before the first press.
    EXPECT_EQ(manager->myTruck.Get(), vehicle->GetComponent<MyTruck>());
}

TEST_F(Assembly, SingleHolderKeepsTheVehicle) {
    MyLevelManager* manager = Build();
    Level* level = manager->currentLevelObject.Get();
    // The list is cut after Build() has placed the vehicle, so the vehicle is put in place once
    // more to start from the shortened list.
    level->TruckAndRagdollHolderList.resize(1);
    manager->PutTruckAndRagdoll();
    Object* vehicle = manager->CurrentTruckAndRagdoll();
    // With one holder the next index comes round to 0 every time, so the old and the new holder
    // are the same object. Emptying the holder for its new vehicle must not take away the vehicle
    // already there.
    for (int i = 0; i < 3; ++i) {
        manager->OnChangeAngleButton();
        Step();
        EXPECT_EQ(level->CurrentTruckAndRagdollHolderIndex(), 0);
        ASSERT_EQ(manager->CurrentTruckAndRagdoll(), vehicle);
        EXPECT_EQ(vehicle->Parent(), level->GetCurrentTruckAndRagdollHoder());
        EXPECT_FALSE(vehicle->IsDestroyPending());
    }
}

TEST_F(Assembly, RebuildLeavesOneLevelAndOneVehicle) {
    MyLevelManager* manager = Build();
    Step();
    MyShopManager::SetSelectedLevel(2);
    MyShopManager::SetSelectedVehcile(3);
    manager->GenerateLevel();
    // Gives the replaced level and vehicle a frame to disappear; the counts below would otherwise
    // depend on when destruction takes effect.
    Step();
    EXPECT_EQ(CountLive<Level>(), 1);
    EXPECT_EQ(CountLive<TruckAndRagdoll>(), 1);
    EXPECT_EQ(manager->currentLevelObject->levelNo, 2);
    EXPECT_EQ(manager->myTruck->GetObject().GetComponent<TruckAndRagdoll>()->vehcileNo, 3);
    // The rebuild has to renew both references together: a ragdoll kept from the old vehicle would
    // not match the new truck's current one.
    EXPECT_EQ(manager->myRagdoll.Get(), manager->myTruck->getCurrentRagdoll());
    EXPECT_TRUE(manager->myRagdoll->GetObject().ActiveInHierarchy());
}

// The game's content plus a level 4 authored without any holder.
class HolderlessLevel : public Assembly {
protected:
    // The copy and the extra level are complete before the base SetUp() runs, so the content root
    // is whole whenever the engine first reads it. The process id keeps test processes running
    // side by side apart, and the folder is removed first because a plain recursive copy fails on
    // files that already exist.
    void SetUp() override {
        content = std::filesystem::temp_directory_path() / ("kovra-holderless-" + std::to_string(::getpid()));
        std::filesystem::remove_all(content);
        std::filesystem::copy(KOVRA_SOURCE_DIR "/content", content, std::filesystem::copy_options::recursive);
        WriteFile(content / BARE_LEVEL,
                  R"({"objects":[{"id":"level","name":"Bare","components":[{"type":"Level","levelNo":4}]}]})");
        Assembly::SetUp();
    }
    // The reverse of SetUp(): the world goes first, and the files it was reading from are deleted
    // after it.
    void TearDown() override {
        Assembly::TearDown();
        std::filesystem::remove_all(content);
    }
    // Points this world at the temporary copy, so the bare level never has to be added to the real
    // content.
    std::string ContentRoot() const override { return content.string(); }

    // Relative to the content root, so the same text serves as the place to write the file and as
    // the template path given to Build().
    static constexpr const char* BARE_LEVEL = "templates/levels/bare.json";
    std::filesystem::path content;
};

// Bad content: the vehicle cannot be placed, which is said once per try, and it does not
// outlive the next rebuild although it stands outside the level.
TEST_F(HolderlessLevel, UnplacedVehicleIsReportedAndGoesWithTheRebuild) {
    MyShopManager::SetSelectedLevel(4);
    MyLevelManager* manager = Build({BARE_LEVEL});
    ASSERT_EQ(manager->currentLevelObject->levelNo, 4);
    EXPECT_EQ(LogCount("PutTruckAndRagdoll: level 4 has no holder"), 1u);
    ASSERT_NE(manager->myTruck.Get(), nullptr);  // still assembled and frozen
    EXPECT_TRUE(manager->myTruck->GetObject().GetComponent<RigidBody>()->IsKinematic());
    // The button tries to place the vehicle again on the same level, which adds the second line at
    // once, without a frame between.
    manager->OnChangeAngleButton();
    EXPECT_EQ(LogCount("PutTruckAndRagdoll: level 4 has no holder"), 2u);
    Step();

    MyShopManager::SetSelectedLevel(1);
    manager->GenerateLevel();
    Step();
    // The unplaced vehicle is no child of the old level and so would not vanish with it. A total
    // of one vehicle across all roots shows that the rebuild removed it by itself.
    EXPECT_EQ(CountLive<Level>(), 1);
    EXPECT_EQ(CountLive<TruckAndRagdoll>(), 1);
    EXPECT_EQ(manager->CurrentTruckAndRagdoll()->Parent(),
              manager->currentLevelObject->GetCurrentTruckAndRagdollHoder());
}

// After assembly every body is kinematic and nothing falls until the launch.
TEST_F(Assembly, EverythingIsFrozenUntilTheLaunch) {
    MyLevelManager* manager = Build();
    Step();
    std::vector<RigidBody*> bodies;
    // The vehicle sits on a holder inside the level, so this one search gathers the bodies of the
    // props, the truck and the ragdoll.
    manager->LevelHolder->GetComponentsInChildren<RigidBody>(bodies);
    // Guards against an empty pass: with no bodies found, the loops below would check nothing and
    // succeed.
    ASSERT_GT(bodies.size(), 20u);
    std::vector<Vec3> before;
    for (RigidBody* b : bodies) {
        EXPECT_TRUE(b->IsKinematic()) << b->GetObject().Name();
        before.push_back(b->GetObject().Position());
    }
    // Long enough to tell: under earth gravity a free body with nothing beneath it drops about 20
    // m in 2 s, against a tolerance of 0.00001.
    StepSeconds(2);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NEAR(Vec3::Distance(bodies[i]->GetObject().Position(), before[i]), 0, 1e-5f)
            << bodies[i]->GetObject().Name();
}

// Every vehicle, frozen as the assembly leaves it and freed in the launch order, still carries
// its figure after a second standing on the ground.
TEST_F(Assembly, EveryVehicleKeepsItsFigureThroughTheLaunch) {
    for (const char* path : VEHICLES) {
        SCOPED_TRACE(path);
        // Centred at y = -1 and 2 high, the box has its top at y = 0. The vehicle starts 0.02
        // above that, so it settles rather than lands hard on its joints.
        Object* ground = Box("Ground", {0, -1, 0}, {40, 2, 40}, GROUND_LAYER);
        Object* vehicle = Instantiate(TemplateRef{path}, Vec3{0, 0.02f, 0}, Quat::Identity());
        auto* truck = vehicle->GetComponent<MyTruck>();
        MyRagdoll* ragdoll = truck->getCurrentRagdoll();
        // Truck and ragdoll are frozen separately here, the ragdoll being freed and frozen again
        // as in the assembly. Three frames later the ragdoll is freed before the truck, so the
        // figure is already moving freely when its carrier starts to.
        truck->SetKinematic(true);
        ragdoll->SetKinematicRecursive(&ragdoll->GetObject(), false);
        ragdoll->SetKinematicRecursive(&ragdoll->GetObject(), true);
        Step(3);
        ragdoll->SetKinematicRecursive(&ragdoll->GetObject(), false);
        truck->SetKinematic(false);
        StepSeconds(1);
        EXPECT_TRUE(ragdoll->isAttachedToTruck());
        std::vector<FixedJoint*> joints;
        ragdoll->GetObject().GetComponentsInChildren<FixedJoint>(joints);
        // Being attached at the end is not enough: every joint's present force must also lie under
        // its own break limit.
        for (FixedJoint* j : joints) EXPECT_LT(j->CurrentForce().Magnitude(), j->breakForce) << j->GetObject().Name();
        EXPECT_TRUE(truck->isTouchGround);
        // Vehicle and ground both go, and a frame passes, so that the next vehicle does not meet
        // the remains of this one.
        Destroy(vehicle);
        Destroy(ground);
        Step();
    }
}

// The launch through the controller's own operations, in its order (level, ragdoll, truck), with
// the drive on: the figure rides along.
TEST_F(Assembly, LaunchFromTheLevelKeepsTheFigure) {
    MyLevelManager* manager = Build();
    Step(3);
    manager->SetLevelObjectKinectic(false);
    manager->myRagdoll->SetKinematicRecursive(&manager->myRagdoll->GetObject(), false);
    manager->myTruck->SetKinematic(false);
    manager->myTruck->SetSpeedAcceleration(12.6f, 12.6f);
    // The test does by hand what a launch from the menu would, so the state and the start time are
    // set here too; the truck is then driven as in a run that has just begun.
    manager->currentState = MyLevelManager::State::GO;
    manager->startTime = Time::Now();
    Vec3 start = manager->myTruck->GetObject().Position();
    StepSeconds(0.5f);
    EXPECT_TRUE(manager->myRagdoll->isAttachedToTruck());
    // Forward is +z. Without this check, a truck that never moved would also keep its figure and
    // pass.
    EXPECT_GT(manager->myTruck->GetObject().Position().z - start.z, 0.5f);
}

// ---- content rules ----

using Content = GameWorld;

// Counts the objects that satisfy the predicate, the root included, by walking down through all
// children: a matching root with two matching children and no others gives 3. It needs only const
// access, so it works on a template's root without an instance.
int CountIn(const Object* root, auto predicate) {
    int n = predicate(*root) ? 1 : 0;
    for (const Object* c : root->Children()) n += CountIn(c, predicate);
    return n;
}
// Counts objects, not components: an object with two joints of type T adds 1, not 2.
template <class T>
int Carrying(const Object* root) {
    return CountIn(root, [](const Object& o) { return o.GetComponent<T>() != nullptr; });
}

TEST_F(Content, EveryTemplateLoadsCleanly) {
    std::vector<std::string> all(std::begin(LEVELS), std::end(LEVELS));
    all.insert(all.end(), std::begin(VEHICLES), std::end(VEHICLES));
    for (const char* p :
         {"templates/ragdoll/ragdoll.json", "templates/effects/blood.json", "templates/effects/explosion.json"})
        all.push_back(p);
    for (const std::string& path : all) {
        // Loading and instantiating are checked apart, so a failure tells whether the file could
        // not be read or its objects could not be made. The frame after the loop lets errors from
        // the running instances reach the log as well.
        TemplateRef t{path};
        EXPECT_NE(t.Root(), nullptr) << path;
        Object* instance = Instantiate(t);
        EXPECT_NE(instance, nullptr) << path;
    }
    Step();
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

TEST_F(Content, RagdollIsAnElevenBoneCrashDummyOf112Kilos) {
    TemplateRef t{"templates/ragdoll/ragdoll.json"};
    const Object* root = t.Root();
    ASSERT_NE(root, nullptr);
    const MyRagdoll* ragdoll = root->GetComponent<MyRagdoll>();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_EQ(root->Tag(), "Player");
    float mass = 0;
    int bones = 0;
    // Only direct children are looked at, so a bone nested deeper would be missing from both the
    // count and the mass. Children without a body are passed over.
    for (const Object* bone : root->Children()) {
        const RigidBody* body = bone->GetComponent<RigidBody>();
        if (!body) continue;
        ++bones;
        mass += body->Mass();
        EXPECT_NE(bone->GetComponent<CapsuleCollider>(), nullptr) << bone->Name();
        EXPECT_NE(bone->GetComponent<RagdollRigidBody>(), nullptr) << bone->Name();
        // The sleep limit lies below the speed at which the figure counts as dead, so a slowing
        // bone passes deadVelocity before it can be put to sleep.
        EXPECT_LT(body->SleepLinearThreshold(), ragdoll->deadVelocity) << bone->Name();
    }
    EXPECT_EQ(bones, 11);
    EXPECT_NEAR(mass, 112, 0.01f);
    // Eleven bones joined into one tree without loops need exactly ten joints, whichever of the
    // two kinds each one is.
    EXPECT_EQ(Carrying<CharacterJoint>(root) + Carrying<HingeJoint>(root), 10);
    Object* pelvis = root->FindChild("pelvis");
    ASSERT_NE(pelvis, nullptr);
}

TEST_F(Content, VehiclesCarryTheirRagdollsAndTheirOwnCharacter) {
    // Holds pairs of top speed and mass. Three entries at the end mean that no two vehicles agree
    // in both, though two may share one of the values.
    std::set<std::pair<float, float>> characters;
    // Starting at -1 lets the first vehicle cost 0; after that each price must be strictly higher
    // than the last.
    int lastPrice = -1;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(VEHICLES[i]);
        TemplateRef t{VEHICLES[i]};
        const Object* root = t.Root();
        ASSERT_NE(root, nullptr);
        const TruckAndRagdoll* info = root->GetComponent<TruckAndRagdoll>();
        const MyTruck* truck = root->GetComponent<MyTruck>();
        ASSERT_TRUE(info && truck);
        EXPECT_EQ(info->vehcileNo, i + 1);
        EXPECT_GT(info->coins, lastPrice);
        lastPrice = info->coins;
        EXPECT_EQ(root->Tag(), "Truck");
        EXPECT_GE(truck->availableRagdolls.size(), 2u);
        EXPECT_GE(truck->wheels.size(), 4u);
        EXPECT_TRUE(truck->groundLayer.Contains(GROUND_LAYER));
        EXPECT_FALSE(truck->engineLoopSound.Empty());
        EXPECT_GT(Carrying<MeshRenderer>(root), 10);
        EXPECT_EQ(Carrying<MyRagdoll>(root), static_cast<int>(truck->availableRagdolls.size()));
        // At least two jointed objects for each ragdoll: a vehicle with two ragdolls needs four or
        // more.
        EXPECT_GE(Carrying<FixedJoint>(root), 2 * static_cast<int>(truck->availableRagdolls.size()));
        characters.insert({truck->max_speed, root->GetComponent<RigidBody>()->Mass()});
    }
    EXPECT_EQ(characters.size(), 3u);
}

TEST_F(Content, LevelsHoldEveryKindOfProp) {
    int lastPrice = -1;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(LEVELS[i]);
        TemplateRef t{LEVELS[i]};
        const Object* root = t.Root();
        ASSERT_NE(root, nullptr);
        const Level* level = root->GetComponent<Level>();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->levelNo, i + 1);
        EXPECT_GT(level->coins, lastPrice);
        lastPrice = level->coins;
        // With fewer than two holders the angle button would have nowhere else to move the
        // vehicle.
        EXPECT_GE(level->TruckAndRagdollHolderList.size(), 2u);
        // Layer and collider must be on the same object; a ground-layer object without a collider
        // could not carry a truck and is not counted.
        EXPECT_GE(
            CountIn(root, [](const Object& o) { return o.Layer() == GROUND_LAYER && o.GetComponent<Collider>(); }), 3);
        EXPECT_GE(Carrying<ObstacleStopTruck>(root), 1);
        EXPECT_GE(Carrying<Spring>(root), 1);
        // Both components must be on one object: an explosive and a barrel on separate objects do
        // not satisfy this.
        EXPECT_GE(
            CountIn(root,
                    [](const Object& o) { return o.GetComponent<MyExplosive>() && o.GetComponent<ExplosiveBarrel>(); }),
            1);
        EXPECT_GE(Carrying<MyPathFollow>(root), 1);
        EXPECT_GE(Carrying<motionStretch>(root), 1);
        EXPECT_GE(Carrying<MyReceiver>(root), 1);
        EXPECT_GT(Carrying<MeshRenderer>(root), 20);
        int jumpZones = CountIn(root, [](const Object& o) {
            auto* z = o.GetComponent<TutorialTrigger>();
            return z && z->action == TutorialTrigger::Action::JUMP;
        });
        // Only the first level has to teach the jump; the later ones may have such zones or not.
        if (i == 0) {
            EXPECT_GE(jumpZones, 1);
        }
    }
}

}  // namespace
}  // namespace kovra::test
