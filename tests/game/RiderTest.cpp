// The rider of a real vehicle template: calm while it rides fastened to the truck, its joints
// holding through the jump, its bones never standing still while they fly, and at rest and asleep
// once it lies still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "support/LevelRun.h"

namespace kovra::test {
namespace {

class Rider : public GameWorld {
protected:
    // A joint and where its anchor sat in the connected body's frame when it was measured.
    struct Anchor {
        Joint* joint;
        Vec3 local, inConnected;
        Quat relative;  // the bone's rotation in the connected body's frame when made
    };
    static Vec3 AnchorOf(Joint* j) {
        if (auto* h = dynamic_cast<HingeJoint*>(j)) return h->anchor;
        if (auto* c = dynamic_cast<CharacterJoint*>(j)) return c->anchor;
        return {};
    }
    std::vector<Anchor> Anchors(Object& root) {
        std::vector<Joint*> joints;
        root.GetComponentsInChildren<Joint>(joints);
        std::vector<Anchor> out;
        for (Joint* j : joints) {
            RigidBody* other = j->connectedBody.Get();
            if (!other || dynamic_cast<FixedJoint*>(j)) continue;
            Vec3 world = j->GetObject().TransformPoint(AnchorOf(j));
            out.push_back({j, AnchorOf(j), other->GetObject().InverseTransformPoint(world),
                           other->GetObject().Rotation().Inverse() * j->GetObject().Rotation()});
        }
        return out;
    }
    // The largest gap a joint has opened between its two bodies.
    static float Stretch(const std::vector<Anchor>& anchors) {
        float most = 0;
        for (const Anchor& a : anchors) {
            Vec3 here = a.joint->GetObject().TransformPoint(a.local);
            Vec3 there = a.joint->connectedBody->GetObject().TransformPoint(a.inConnected);
            most = std::max(most, Vec3::Distance(here, there));
        }
        return most;
    }
    // How far (degrees) a hinge has turned past its limits: the turn about its axis since the
    // joint was made, against minLimit..maxLimit.
    static float PastLimits(const std::vector<Anchor>& anchors) {
        float most = 0;
        for (const Anchor& a : anchors) {
            auto* h = dynamic_cast<HingeJoint*>(a.joint);
            if (!h || !h->useLimits) continue;
            Quat now = h->connectedBody->GetObject().Rotation().Inverse() * h->GetObject().Rotation();
            Quat turn = a.relative.Inverse() * now;  // in the bone's frame as made
            Vec3 axis = h->axis.Normalized();
            float along = turn.x * axis.x + turn.y * axis.y + turn.z * axis.z;
            float degrees = 2 * std::atan2(along, turn.w) * 57.29578f;
            if (degrees > 180) degrees -= 360;
            if (degrees < -180) degrees += 360;
            most = std::max(most, std::max(degrees - h->maxLimit, h->minLimit - degrees));
        }
        return most;
    }
    // Looks at every jointed bone before each physics step: a bone whose speed would carry it on
    // but which kept its place while its joint opened was stopped by nothing there.
    struct StillWatch : Component {
        std::vector<Anchor> anchors;
        std::vector<Vec3> last;
        std::vector<int> still;
        int longest = 0;  // steps in a row
        std::string worst;
        void Watch(std::vector<Anchor> joints) {
            anchors = std::move(joints);
            for (const Anchor& a : anchors) last.push_back(a.joint->GetObject().Position());
            still.assign(anchors.size(), 0);
        }
        void OnPhysicsStep() override {
            for (size_t i = 0; i < anchors.size(); ++i) {
                Object& bone = anchors[i].joint->GetObject();
                float speed = bone.GetComponent<RigidBody>()->Velocity().Magnitude();
                bool kept = Vec3::Distance(bone.Position(), last[i]) < 0.1f * speed * Time::FixedDeltaTime();
                bool stretched = Stretch({anchors[i]}) > 0.05f;
                still[i] = speed > 0.5f && kept && stretched ? still[i] + 1 : 0;
                if (still[i] > longest) {
                    longest = still[i];
                    worst = bone.Name();
                }
                last[i] = bone.Position();
            }
        }
    };
    std::vector<RigidBody*> Bones(MyRagdoll& r) {
        std::vector<RigidBody*> bones;
        r.GetObject().GetComponentsInChildren<RigidBody>(bones);
        return bones;
    }
};

TEST_F(Rider, RidesCalmlyJumpsWithItsJointsHeldAndComesToRest) {
    for (const char* vehicle : {"templates/vehicles/vehicle1.json", "templates/vehicles/vehicle5.json"}) {
        SCOPED_TRACE(vehicle);
        MyLevelManager* manager = MakeController(MyLevelManager::State::GO, 3);
        Object* ground = Ground();
        Object* v = Instantiate(TemplateRef{vehicle}, Vec3{0, 0.05f, -80}, Quat::Identity());
        ASSERT_NE(v, nullptr);
        auto* truck = v->GetComponent<MyTruck>();
        Step();
        MyRagdoll* rider = truck->getCurrentRagdoll();
        rider->SetKinematicRecursive(&rider->GetObject(), false);
        truck->SetKinematic(false);
        // A moderate ride whatever the economy's tuning of top speeds says.
        truck->SetSpeedAcceleration(12.0f, 12.0f);
        std::vector<Anchor> anchors = Anchors(rider->GetObject());
        ASSERT_FALSE(anchors.empty());
        StepSeconds(1);
        // Riding: every bone moves with the truck.
        float jitter = 0;
        for (int i = 0; i < 60; ++i) {
            Step();
            Vec3 carried = truck->Body()->Velocity();
            for (RigidBody* b : Bones(*rider)) jitter = std::max(jitter, (b->Velocity() - carried).Magnitude());
        }
        int sweepingWhileFastened = 0;
        for (RigidBody* b : Bones(*rider)) sweepingWhileFastened += b->Sweeps() ? 1 : 0;
        EXPECT_EQ(sweepingWhileFastened, 0) << "carried bones need no sweeps";
        float rideStretch = Stretch(anchors);
        float ridePast = PastLimits(anchors);
        rider->JumpRagdoll();
        float jumpStretch = 0, jumpPast = 0;
        for (int i = 0; i < 30; ++i) {
            Step();
            jumpStretch = std::max(jumpStretch, Stretch(anchors));
            jumpPast = std::max(jumpPast, PastLimits(anchors));
        }
        for (RigidBody* b : Bones(*rider)) EXPECT_TRUE(b->Sweeps()) << "free bones sweep again";
        float asleepAfter = 0;
        for (; asleepAfter < 20; asleepAfter += 0.25f) {
            StepSeconds(0.25f);
            bool all = true;
            for (RigidBody* b : Bones(*rider)) all = all && b->IsSleeping();
            if (all) break;
        }
        EXPECT_LT(jitter, 0.5f) << "the limbs ride with the truck";
        EXPECT_LT(rideStretch, 0.02f);
        EXPECT_LT(jumpStretch, 0.05f);
        EXPECT_LT(ridePast, 3.0f);
        EXPECT_LT(jumpPast, 5.0f) << "no hinge is torn past its limits by the jump";
        EXPECT_LT(asleepAfter, 15.0f) << "every bone came to rest and sleeps";
        for (Object* o : {&manager->GetObject(), ground, v}) Destroy(o);
        Step();
    }
}

// A rider thrown onto flat ground comes to rest and every bone sleeps soon after it stops (the
// death watch that ends the run lasts four seconds), and no bone passes through the ground on the way.
TEST_F(Rider, ThrownOntoTheGroundComesToRestAndSleepsWithoutPassingThrough) {
    struct Case {
        const char* name;
        Vec3 at, velocity;
        float pitch, yaw;  // degrees
    } cases[] = {
        {"LaidFaceDown", {0, 0.3f, 0}, {}, 90, 0},         {"DroppedUpright", {0, 2.0f, 0}, {}, 0, 0},
        {"ThrownForward", {0, 1.5f, 0}, {0, 2, 9}, 30, 0}, {"ThrownSideways", {0, 1.0f, 0}, {7, 1, 2}, 60, 90},
        {"ThrownFast", {0, 2.5f, 0}, {1, 3, 15}, 0, 45},   {"ThrownBackwards", {0, 1.2f, 0}, {-2, 2, -10}, -40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyLevelManager* manager = MakeController(MyLevelManager::State::GO, 3);
        Object* ground = Ground();
        Object* rider = Instantiate(TemplateRef{"templates/ragdoll/ragdoll.json"}, c.at,
                                    Quat::AngleAxis(c.yaw, Vec3::Up()) * Quat::AngleAxis(c.pitch, Vec3::Right()));
        ASSERT_NE(rider, nullptr);
        auto* ragdoll = rider->GetComponent<MyRagdoll>();
        ragdoll->SetKinematicRecursive(rider, false);
        std::vector<RigidBody*> bones = Bones(*ragdoll);
        Step();
        for (RigidBody* b : bones) b->SetVelocity(c.velocity);
        float lowest = 1, settled = -1, asleep = -1;
        for (float t = 0; t < 30 && asleep < 0; t += Time::FixedDeltaTime()) {
            StepSeconds(Time::FixedDeltaTime());
            float fastest = 0;
            bool all = true;
            for (RigidBody* b : bones) {
                fastest = std::max(fastest, b->Velocity().Magnitude());
                all = all && b->IsSleeping();
                lowest = std::min(lowest, b->WorldCenterOfMass().y);
            }
            if (fastest >= 0.5f) settled = -1;
            else if (settled < 0) settled = t;
            if (all) asleep = t;
        }
        ASSERT_GE(asleep, 0) << "every bone sleeps";
        EXPECT_LT(asleep - settled, 4.0f) << "seconds from the moment no bone moves at 0.5 m/s until all sleep";
        EXPECT_GT(lowest, 0.0f) << "no bone's centre went below the ground";
        for (Object* o : {&manager->GetObject(), ground, rider}) Destroy(o);
        Step();
    }
}

// Whole runs on shipped levels in which, when two bones' sweeps could stop each other, a leg stood
// still in the air for 6 to 7 seconds while its joint stretched 5 to 8 m.
TEST_F(Rider, NoBoneStandsStillWhileItMovesAndItsJointStretches) {
    struct Case {
        int level, vehicle;
        float power;
    } cases[] = {{2, 6, 0.7f}, {5, 2, 0.7f}};
    MyShopManager::SetUnlockedLevels({1, 2, 3, 4, 5, 6});
    MyShopManager::SetUnlockedVehciles({1, 2, 3, 4, 5, 6});
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", vehicle " + std::to_string(c.vehicle));
        MyShopManager::SetSelectedLevel(c.level);
        MyShopManager::SetSelectedVehcile(c.vehicle);
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        MyLevelManager* manager = LaunchRun(*engine, c.power);
        MyRagdoll* rider = manager->myRagdoll.Get();
        ASSERT_NE(rider, nullptr);
        auto* watch = rider->GetObject().AddComponent<StillWatch>();
        watch->Watch(Anchors(rider->GetObject()));
        ASSERT_FALSE(watch->anchors.empty());
        for (int frame = 0; frame < 60 * 60 && manager->currentState == MyLevelManager::State::GO; ++frame) {
            Step();
            if (manager->CurrentTutorialAction() == TutorialTrigger::Action::JUMP) manager->OnGameJumpButton();
        }
        EXPECT_NE(manager->currentState, MyLevelManager::State::GO) << "the run ended";
        EXPECT_LE(watch->longest, 1) << watch->worst << " stood still while it moved and its joint stretched";
    }
}

}  // namespace
}  // namespace kovra::test
