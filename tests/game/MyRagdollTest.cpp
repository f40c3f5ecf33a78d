// The ragdoll: the kinematic switch over its hierarchy, attachment and the jump, the death
// watch's timing, and the impact rule with its blood bursts.
#include <gtest/gtest.h>

#include <cmath>

#include "GameWorld.h"
#include "KovraGame/Scripts/RagdollRigidBody.h"
#include "KovraGame/Scripts/SceneHelpers.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "platform/effects.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;
using RagdollTest = GameWorld;

TEST_F(RagdollTest, SetKinematicRecursiveReachesEveryBodyBelowTheNode) {
    // root (no body) -> a (body) -> b (no body) -> c (body); d (body) beside the root.
    Object* root = CreateObject("Root");
    Object* a = CreateObject("A", root);
    Object* b = CreateObject("B", a);
    Object* c = CreateObject("C", b);
    Object* outside = CreateObject("Outside");
    std::vector<RigidBody*> inside;
    for (Object* o : {a, c}) {
        inside.push_back(o->AddComponent<RigidBody>());
        o->AddComponent<SphereCollider>();
    }
    RigidBody* other = outside->AddComponent<RigidBody>();
    auto* ragdoll = root->AddComponent<MyRagdoll>();
    ragdoll->drag = 0.3f;
    ragdoll->angularDrag = 0.7f;
    Step();

    ragdoll->SetKinematicRecursive(root, true);
    for (RigidBody* body : inside) {
        EXPECT_TRUE(body->IsKinematic());
        EXPECT_FLOAT_EQ(body->Drag(), 0.3f);
        EXPECT_FLOAT_EQ(body->AngularDrag(), 0.7f);
    }
    EXPECT_FALSE(other->IsKinematic());
    EXPECT_FLOAT_EQ(other->Drag(), 0);

    ragdoll->SetKinematicRecursive(b, false);  // only the part below b
    EXPECT_TRUE(inside[0]->IsKinematic());
    EXPECT_FALSE(inside[1]->IsKinematic());
}

// Fastened to a kinematic truck by two fixed joints: attached until the jump, which removes
// every fixed joint below the root (other joints stay) and throws the main body up with an
// impulse of 1000.
TEST_F(RagdollTest, JumpBreaksTheFixedJointsAndThrowsTheMainBodyUp) {
    MakeController(State::GO);
    Object* truck = Box("Truck", {0, 0, 0}, {2, 1, 4}, 0, 1000);
    truck->GetComponent<RigidBody>()->SetKinematic(true);
    MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {0, 3, 0}, 20);
    Object* pelvis = &ragdoll->MainBody()->GetObject();
    Object* chest = CreateObject("Chest", &ragdoll->GetObject());
    chest->SetLocalPosition({0, 0.6f, 0});
    chest->AddComponent<RigidBody>()->SetMass(10);
    chest->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* limb = chest->AddComponent<HingeJoint>();
    limb->connectedBody = ragdoll->MainBody();
    for (Object* bone : {pelvis, chest})
        bone->AddComponent<FixedJoint>()->connectedBody = truck->GetComponent<RigidBody>();
    Step(5);
    EXPECT_TRUE(ragdoll->isAttachedToTruck());
    float restingY = pelvis->Position().y;
    EXPECT_NEAR(restingY, 3, 0.05f);  // held against gravity by the joints

    ragdoll->JumpRagdoll();
    EXPECT_TRUE(ragdoll->isAttachedToTruck()) << "the joints go at the end of the frame";
    EXPECT_FALSE(limb->IsBroken());
    Step();
    EXPECT_FALSE(ragdoll->isAttachedToTruck());
    // 1000 shared by the 30 kg of bones: 33 m/s for each.
    EXPECT_GT(pelvis->Position().y, restingY + 0.3f);
    EXPECT_GT(ragdoll->MainBody()->Velocity().y, 10);

    ragdoll->JumpRagdoll();  // already free: nothing to break, another throw
    EXPECT_FALSE(ragdoll->isAttachedToTruck());
}

TEST_F(RagdollTest, AJointBrokenByForceAlsoCountsAsDetached) {
    MakeController(State::GO);
    Object* anchor = Box("Anchor", {0, 0, 0}, {1, 1, 1}, 0, 500);
    anchor->GetComponent<RigidBody>()->SetKinematic(true);
    MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {0, 2, 0});
    auto* joint = ragdoll->MainBody()->GetObject().AddComponent<FixedJoint>();
    joint->connectedBody = anchor->GetComponent<RigidBody>();
    joint->breakForce = 50;  // a 10 kg body under gravity pulls with ~98 N
    Step(10);
    EXPECT_TRUE(joint->IsBroken());
    EXPECT_FALSE(ragdoll->isAttachedToTruck());
}

// A still main body starts the watch 2 s after the launch; wake-ups come every 0.2 s of game
// clock with 32-bit accumulation, so OnWaitDead first comes at the 6th wake-up and OnGameOver at
// the 20th, with OnWaitDead at every wake-up from the 6th to the 20th (15 calls).
TEST_F(RagdollTest, DeathWatchTimingFollowsFloatAccumulation) {
    MyLevelManager* manager = MakeController(State::GO, 0);
    MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {0, 5, 0});
    ragdoll->MainBody()->SetUseGravity(false);
    CountDownController* countDown = manager->countDownController.Get();
    Step();
    manager->startTime = Time::Now();

    float watchStart = -1;
    std::vector<float> waitDeadAt;  // seconds after the watch began
    float gameOverAt = -1;
    for (int frame = 0; frame < 60 * 10 && gameOverAt < 0; ++frame) {
        Step();
        if (watchStart < 0 && ragdoll->GetState() == MyRagdoll::State::WAIT_DEAD) watchStart = Time::Now();
        if (countDown->isRunning) {
            waitDeadAt.push_back(Time::Now() - watchStart);
            countDown->isRunning = false;  // so the next call shows up again
        }
        if (manager->currentState == State::FINISH) gameOverAt = Time::Now() - watchStart;
    }
    ASSERT_GE(watchStart, 0);
    EXPECT_NEAR(watchStart - manager->startTime, 2.0f, 0.05f);  // not before the start delay
    ASSERT_EQ(waitDeadAt.size(), 15u);
    EXPECT_NEAR(waitDeadAt.front(), 6 * 0.2f, 0.1f);
    EXPECT_NEAR(gameOverAt, 20 * 0.2f, 0.15f);
    EXPECT_FLOAT_EQ(waitDeadAt.back(), gameOverAt);  // same wake-up
    EXPECT_EQ(ragdoll->GetState(), MyRagdoll::State::DEAD);

    // DEAD is final: a still body never restarts the watch.
    manager->currentState = State::GO;
    StepSeconds(2);
    EXPECT_EQ(ragdoll->GetState(), MyRagdoll::State::DEAD);
}

// The death watch and the countdown on a still ragdoll at a steady frame rate: wake-ups keep
// to the 0.2 s grid whatever the frame length, one countdown plays its three digits one at a
// time, and nothing of it starts again once the run is finished.
class DeathWatchAtFrameRate : public GameWorld, public ::testing::WithParamInterface<int> {};

TEST_P(DeathWatchAtFrameRate, OneCountdownOneDigitAtATimeAndNoneAfterTheResult) {
    const int fps = GetParam();
    const float frame = 1.0f / static_cast<float>(fps);
    Object* sound = CreateObject("Sound");
    sound->AddComponent<AudioSource>();
    sound->AddComponent<SoundManager>()->countDownSound = {"sounds/countdown.wav"};
    MyLevelManager* manager = MakeController(State::GO, 0);
    CountDownController* countDown = manager->countDownController.Get();
    Object* digits[3];
    for (int i = 0; i < 3; ++i) {
        digits[i] = CreateObject(std::string(1, char('3' - i)), &countDown->GetObject());
        digits[i]->SetActive(false);
    }
    countDown->image3 = digits[0];
    countDown->image2 = digits[1];
    countDown->image1 = digits[2];
    MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {0, 5, 0});
    ragdoll->MainBody()->SetUseGravity(false);
    Step(1, frame);
    manager->startTime = Time::Now();
    size_t beepsBefore = audio->played.size();

    float watchStart = -1, countdownAt = -1, finishedAt = -1;
    std::string seen;  // digits in the order they came up
    std::string up;
    for (int i = 0; i < fps * 12; ++i) {
        Step(1, frame);
        if (watchStart < 0 && ragdoll->GetState() == MyRagdoll::State::WAIT_DEAD) watchStart = Time::Now();
        if (countdownAt < 0 && countDown->isRunning) countdownAt = Time::Now() - watchStart;
        if (finishedAt < 0 && manager->currentState == State::FINISH) finishedAt = Time::Now() - watchStart;
        std::string now;
        for (Object* d : digits)
            if (d->ActiveSelf()) now += d->Name();
        ASSERT_LE(now.size(), 1u) << "digits " << now << " together at " << Time::Now() - watchStart << " s";
        if (!now.empty() && now != up) {
            seen += now;
            EXPECT_TRUE(finishedAt < 0 || Time::Now() - watchStart < finishedAt + 0.25f)
                << "digit " << now << " came up " << (Time::Now() - watchStart - finishedAt) << " s after the result";
        }
        up = now;
    }
    ASSERT_GE(finishedAt, 0);
    EXPECT_EQ(seen, "321");
    EXPECT_EQ(audio->played.size() - beepsBefore, 3u) << "three beeps, none over the result";
    // The first OnWaitDead at the 6th wake-up, the end at the 20th, each within a frame of its due time.
    EXPECT_GE(countdownAt, 1.2f - 1e-4f);
    EXPECT_LE(countdownAt, 1.2f + frame + 1e-4f);
    EXPECT_GE(finishedAt, 4.0f - 1e-4f);
    EXPECT_LE(finishedAt, 4.0f + frame + 1e-4f);
    EXPECT_FALSE(countDown->isRunning);
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, DeathWatchAtFrameRate,
                         ::testing::Values(10, 20, 24, 30, 45, 50, 60, 75, 120, 144, 240),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "fps"; });

TEST_F(RagdollTest, MovingAgainReturnsToAliveAndClearsTheCountdown) {
    MyLevelManager* manager = MakeController(State::GO, 3);
    MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {0, 5, 0});
    RigidBody* body = ragdoll->MainBody();
    body->SetUseGravity(false);
    body->SetDrag(0);
    ragdoll->drag = 0;
    CountDownController* countDown = manager->countDownController.Get();
    Step(2);  // the first 1/60 s frame holds no whole physics step
    ASSERT_EQ(ragdoll->GetState(), MyRagdoll::State::WAIT_DEAD);
    StepSeconds(1.5f);
    ASSERT_TRUE(countDown->isRunning);

    body->SetVelocity({1, 0, 0});
    StepSeconds(0.8f);  // over half a metre in the last second by the 4th wake-up: moving again
    EXPECT_EQ(ragdoll->GetState(), MyRagdoll::State::ALIVE);
    EXPECT_FALSE(countDown->isRunning);
    EXPECT_EQ(manager->currentState, State::GO);

    // Exactly the dead speed is not slower than it: no new watch.
    body->SetVelocity({ragdoll->deadVelocity, 0, 0});
    StepSeconds(0.5f);
    EXPECT_EQ(ragdoll->GetState(), MyRagdoll::State::ALIVE);

    body->SetVelocity({0, 0, 0});
    Step(2);
    EXPECT_EQ(ragdoll->GetState(), MyRagdoll::State::WAIT_DEAD);  // a fresh watch
    StepSeconds(5);
    EXPECT_EQ(manager->currentState, State::FINISH);
}

// A figure that never stops moving (wedged under a heavy truck, the solver never settles it)
// still ends its run: from the run limit on, the watch takes it as still and motion no longer
// calls it off. Before the limit, motion keeps the run going as ever.
TEST_F(RagdollTest, AFigureKeptMovingStillEndsItsRunAtTheRunLimit) {
    MyLevelManager* manager = MakeController(State::GO, MyRagdoll::MAX_RUN_SECONDS - 3);
    MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {0, 5, 0});
    RigidBody* body = ragdoll->MainBody();
    body->SetUseGravity(false);
    float finishedAt = -1;
    for (int frame = 0; frame < 60 * 12 && finishedAt < 0; ++frame) {
        body->SetVelocity({2, 0, 0});
        Step();
        if (manager->GetPlayedSec() < MyRagdoll::MAX_RUN_SECONDS) {
            ASSERT_EQ(ragdoll->GetState(), MyRagdoll::State::ALIVE) << manager->GetPlayedSec();
        }
        if (manager->currentState == State::FINISH) finishedAt = manager->GetPlayedSec();
    }
    ASSERT_GE(finishedAt, 0) << "the run never ended";
    EXPECT_NEAR(finishedAt, MyRagdoll::MAX_RUN_SECONDS + MyRagdoll::GAME_OVER_AFTER, 0.3f);
    EXPECT_EQ(ragdoll->GetState(), MyRagdoll::State::DEAD);
}

// The watch judges where the main body goes, not how fast it shakes: a figure pressed under a
// truck that jitters on the spot at up to 2 m/s ends its run in the watch's normal time, while one
// that really travels, even just above the dead speed, keeps its run going.
TEST_F(RagdollTest, ShakingOnTheSpotIsStillAndTravellingIsNot) {
    struct Case {
        const char* name;
        int period;  // frames of one back-and-forth; 0 for a steady velocity
        float speed;
        bool ends;
    } cases[] = {
        {"ShakesEveryOtherFrame", 2, 2, true},
        {"ShakesTenTimesASecond", 6, 2, true},
        {"RocksThreeTimesASecond", 20, 1.5f, true},
        {"TravelsJustAboveTheDeadSpeed", 0, 0.7f, false},
    };
    for (const Case& c : cases) {
        MyLevelManager* manager = MakeController(State::GO, 3);
        MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {0, 5, 0});
        RigidBody* body = ragdoll->MainBody();
        body->SetUseGravity(false);
        body->SetDrag(0);
        ragdoll->drag = 0;
        float start = manager->GetPlayedSec(), finishedAt = -1;
        for (int frame = 0; manager->GetPlayedSec() < start + 20 && finishedAt < 0; ++frame) {
            float phase = c.period ? 6.2831853f * static_cast<float>(frame) / static_cast<float>(c.period) : 0;
            body->SetVelocity({c.speed * std::cos(phase), 0, 0});
            Step();
            if (manager->currentState == State::FINISH) finishedAt = manager->GetPlayedSec() - start;
        }
        if (c.ends) {
            EXPECT_GE(finishedAt, 0) << c.name << ": never ended";
            EXPECT_LT(finishedAt, 12) << c.name;
        } else {
            EXPECT_LT(finishedAt, 0) << c.name << ": ended at " << finishedAt << " s";
        }
        Destroy(&manager->GetObject());
        Destroy(&ragdoll->GetObject());
        Step();
    }
}

struct ImpactCase {
    const char* name;
    State state;
    float secondsSinceLaunch;
    float impulse;
    int damageAdded;
};
void PrintTo(const ImpactCase& c, std::ostream* os) { *os << c.name; }

class ImpactRule : public GameWorld, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(ImpactRule, CountsHardImpactsDuringGoAfterTheFirstSecond) {
    const ImpactCase& c = GetParam();
    MyLevelManager* manager = MakeController(c.state);
    Object* bone = CreateObject("pelvis");
    auto* rule = bone->AddComponent<RagdollRigidBody>();
    Step();
    manager->startTime = Time::Now() - c.secondsSinceLaunch;
    Collision hit;
    hit.impulse = Vec3{0, c.impulse * 0.6f, c.impulse * 0.8f};
    rule->OnContactBegin(hit);
    EXPECT_EQ(manager->DamageCount(), c.damageAdded);
    // Only a counted impact writes its line (every counted case here adds at least 1).
    EXPECT_EQ(LogCount("collision.impulse.magnitude"), c.damageAdded > 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, ImpactRule,
                         ::testing::Values(ImpactCase{"ExactlyOne", State::GO, 5, 1.0f, 0},
                                           ImpactCase{"OneAndAHalf", State::GO, 5, 1.5f, 2},
                                           ImpactCase{"TwoAndAHalfToEven", State::GO, 5, 2.5f, 2},
                                           ImpactCase{"ThreePointFour", State::GO, 5, 3.4f, 3},
                                           ImpactCase{"ThreePointFive", State::GO, 5, 3.5f, 4},
                                           ImpactCase{"HardButInTheFirstSecond", State::GO, 0.5f, 500, 0},
                                           ImpactCase{"HardAfterTheRun", State::FINISH, 5, 500, 0},
                                           ImpactCase{"HardBeforeLaunch", State::POWER, 5, 500, 0},
                                           ImpactCase{"Hard", State::GO, 5, 500, 500}),
                         [](const ::testing::TestParamInfo<ImpactCase>& info) { return std::string(info.param.name); });

TEST_F(RagdollTest, ImpactLogLineNamesTheBoneWithTwoDecimals) {
    MyLevelManager* manager = MakeController(State::GO);
    auto* rule = CreateObject("upperArmL")->AddComponent<RagdollRigidBody>();
    Step();
    manager->startTime = Time::Now() - 3;
    Collision hit;
    hit.impulse = {0, 12.3456f, 0};
    rule->OnContactBegin(hit);
    EXPECT_TRUE(LogContains("transform=upperArmLcollision.impulse.magnitude = 12.35"));
}

TEST(BloodScale, HalvesTheImpactAndJumpsToThreeAboveTwo) {
    const std::pair<float, float> cases[] = {{2, 0.01f}, {300, 1.5f}, {400, 2}, {401, 3}, {5000, 3}};
    for (auto [impulse, scale] : cases) EXPECT_FLOAT_EQ(RagdollRigidBody::BloodScale(impulse), scale) << impulse;
}

// Over many counted impacts about one first contact point in ten gets a burst, each at the
// point, turned so that its up axis lies along the normal, scaled by the impact.
TEST_F(RagdollTest, BloodBurstsSitOnTheContactPointAlongItsNormal) {
    MyLevelManager* manager = MakeController(State::GO);
    auto* rule = CreateObject("head")->AddComponent<RagdollRigidBody>();
    rule->bloodEffect.path = "templates/effects/blood.json";
    Step();
    manager->startTime = Time::Now() - 3;
    Collision hit;
    hit.impulse = {0, 401, 0};
    hit.contactCount = 1;
    hit.contacts[0] = {{1, 2, 3}, Vec3{1, 1, 0}.Normalized()};
    for (int i = 0; i < 300; ++i) rule->OnContactBegin(hit);

    std::vector<ParticleBurst*> bursts;
    for (Object* root : RootObjects())
        if (auto* burst = root->GetComponent<ParticleBurst>()) bursts.push_back(burst);
    EXPECT_GT(bursts.size(), 10u);
    EXPECT_LT(bursts.size(), 60u);
    for (ParticleBurst* burst : bursts) {
        Object& o = burst->GetObject();
        EXPECT_NEAR(Vec3::Distance(o.Position(), {1, 2, 3}), 0, 1e-5f);
        EXPECT_NEAR(Vec3::Distance(o.Up(), Vec3{1, 1, 0}.Normalized()), 0, 1e-4f);
        EXPECT_FLOAT_EQ(o.LocalScale().x, 3);
    }
    // The particles live in the renderer's ParticleSystem, fly off and fade; the bursts then
    // go to sleep, and the next impacts wake them rather than make new objects.
    Step(2);
    ParticleSystem* system = bursts.front()->System();
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(static_cast<int>(system->particles.size()), bursts.front()->count);
    for (const Particle& p : system->particles) {
        EXPECT_GT(p.life, 0);
        EXPECT_LT(p.color.a, 1);
        EXPECT_GT(Vec3::Distance(p.position, {1, 2, 3}), 0);
    }
    StepSeconds(1.5f);
    auto count = [] {
        int awake = 0, all = 0;
        for (Object* root : RootObjects())
            if (root->GetComponent<ParticleBurst>()) {
                ++all;
                awake += root->ActiveSelf();
            }
        return std::pair{awake, all};
    };
    EXPECT_EQ(count(), (std::pair{0, static_cast<int>(bursts.size())}));
    hit.contacts[0] = {{4, 5, 6}, Vec3::Up()};
    for (int i = 0; i < 100 && count().first == 0; ++i) rule->OnContactBegin(hit);
    EXPECT_EQ(count(), (std::pair{1, static_cast<int>(bursts.size())}));
    Step(2);
    for (ParticleBurst* burst : bursts)
        if (burst->GetObject().ActiveSelf()) {
            EXPECT_NEAR(Vec3::Distance(burst->GetObject().Position(), {4, 5, 6}), 0, 1e-5f);
            EXPECT_EQ(burst->AliveCount(), burst->count);
        }
}

// A burst authored with no particles has nothing to fade, yet it must not stay behind: one
// object per impact would pile up over a run.
TEST_F(RagdollTest, AnEmptyBurstRemovesItselfToo) {
    Object* empty = CreateObject("EmptyBurst");
    empty->AddComponent<ParticleBurst>()->count = 0;
    Object* kept = CreateObject("KeptBurst");
    auto* keep = kept->AddComponent<ParticleBurst>();
    keep->count = 0;
    keep->destroyWhenDone = false;
    Step(3);
    EXPECT_EQ(FindObject("EmptyBurst"), nullptr);
    EXPECT_NE(FindObject("KeptBurst"), nullptr);
}

// A counting bone lying on the ground under a heavy block: set down on it, the block presses the
// bone from its first step (a rider pinned under a vehicle), which pays nothing; dropped onto it
// from a little height, it is a hit and pays.
TEST_F(RagdollTest, ABonePressedByABodyLaidOnItPaysNothingAndOneDroppedOnItPays) {
    for (float drop : {0.0f, 0.5f}) {
        MyLevelManager* manager = MakeController(State::GO, 5);
        Object* ground = Ground();
        Object* bone = Box("bone", {0, 0.1f, 0}, {0.3f, 0.2f, 0.3f}, 0, 3);
        bone->AddComponent<RagdollRigidBody>();
        StepSeconds(0.5f);
        int before = manager->DamageCount();
        Object* block = Box("block", {0, 0.7f + drop, 0}, {2, 1, 2}, 0, 1000);
        StepSeconds(1);
        EXPECT_EQ(manager->DamageCount() > before, drop > 0)
            << "drop " << drop << ": " << manager->DamageCount() - before;
        for (Object* o : {&manager->GetObject(), ground, bone, block}) Destroy(o);
        Step();
    }
}

TEST_F(RagdollTest, ContactBetweenTwoCountingBonesIsReportedByEach) {
    MyLevelManager* manager = MakeController(State::GO, 0);
    Object* lower = Box("lowerBone", {0, 0.5f, 0}, {1, 1, 1}, 0, 5);
    lower->GetComponent<RigidBody>()->SetKinematic(true);  // kinematic-dynamic pairs report to both
    Object* upper = Box("upperBone", {0, 3, 0}, {1, 1, 1}, 0, 5);
    lower->AddComponent<RagdollRigidBody>();
    upper->AddComponent<RagdollRigidBody>();
    Step();
    manager->startTime = Time::Now() - 5;
    upper->GetComponent<RigidBody>()->SetVelocity({0, -10, 0});
    StepSeconds(0.5f);
    EXPECT_EQ(LogCount("transform=upperBonecollision.impulse.magnitude"), 1u);
    EXPECT_EQ(LogCount("transform=lowerBonecollision.impulse.magnitude"), 1u);
    EXPECT_GT(manager->DamageCount(), 0);
}

}  // namespace
}  // namespace kovra::test
