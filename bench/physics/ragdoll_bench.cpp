// Cost of one physics step of the ragdoll-on-truck scene through our layer (an engine frame of
// one fixed step: OnPhysicsStep hooks, the Bullet step, write-back and contact diff) against the
// same scene on raw Bullet, and the allocations per steady-state step. Prints `name=value` lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>

#include "RagdollScene.h"
#include "backends/bullet/BulletPhysics.h"
#include "engine/EngineCore.h"
#include "platform/engine.h"
#include "platform/physics.h"

using namespace kovra;
using namespace kovra::bench;

// ---- allocation counting: every operator new and every Bullet allocation ----
// The replacement operators pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// True only while a warmed-up step runs in MedianStepMicros, so scene building, warm-up and the
// benchmark's own bookkeeping stay out of the count. Atomic because operator new serves every
// thread of the process.
std::atomic<bool> gCounting{false};
// Never reset: MedianStepMicros takes the difference around each step.
std::atomic<long> gAllocs{0};
void* BulletAlloc(size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void BulletFree(void* p) { std::free(p); }
}  // namespace

void* operator new(size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failed allocation here, so a zero-size
    // request asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr float DT = 0.02f;
constexpr int STEPS = 500;  // 10 s of game time
// The first 100 steps are 2 s of game time, by which the truck has reached its speed limit. Only
// the allocation count leaves them out; the time samples take in all 500 steps.
constexpr int WARMUP = 100;

// Drives the truck as the game's truck does: an acceleration push below the speed limit.
struct BenchDriver : Component {
    RigidBody* body = nullptr;
    void OnPhysicsStep() override {
        if (!body) body = GetComponent<RigidBody>();
        // Tests the speed in any direction, not just forward. One push adds at most 14 * 0.02 =
        // 0.28 m/s, so the truck hovers around the limit of 8 instead of running away.
        if (body->Velocity().Magnitude() < DRIVE_SPEED)
            body->AddForce(GetObject().Forward() * DRIVE_ACCELERATION, ForceMode::Acceleration);
    }
};

// Only one may exist at a time: the folder is named by process id alone and the physics backend is
// global, so a second scene would share both and lose them when the first is destroyed.
struct LayerScene {
    std::filesystem::path folder;
    std::unique_ptr<EngineCore> engine;

    LayerScene() {
        folder = std::filesystem::temp_directory_path() / ("kovra-physics-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "content");
        Log::SetStderrEnabled(false);
        // Installed before the engine is made and before Build adds any body.
        Backends::SetPhysics(std::make_unique<BulletPhysics>());
        EngineConfig c;
        c.contentRoot = (folder / "content").string();
        c.dataFolder = (folder / "data").string();
        engine = std::make_unique<EngineCore>(c);
        Build();
    }
    ~LayerScene() {
        // The engine goes first, while the physics backend it ran on is still installed.
        engine.reset();
        Backends::SetPhysics(nullptr);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder, ec);
    }

    void Build() {
        for (int i = 0; i < BOX_COUNT; ++i) {
            Object* box = CreateObject("road");
            box->SetPosition(RoadBoxPosition(i));
            // No RigidBody is added, which leaves the road box static.
            box->AddComponent<BoxCollider>()->size = RoadBoxSize();
        }
        Object* truck = CreateObject("truck");
        truck->SetPosition(TRUCK_POSITION);
        RigidBody* truckBody = truck->AddComponent<RigidBody>();
        truckBody->SetMass(TRUCK_MASS);
        truck->AddComponent<BoxCollider>()->size = TRUCK_SIZE;
        truck->AddComponent<BenchDriver>();
        Object* root = CreateObject("ragdoll", truck);
        Object* bones[11];
        for (int i = 0; i < 11; ++i) {
            const BoneSpec& b = BONES[i];
            // Reads bones[b.parent] while the array is still being filled, so BONES must list each
            // parent before its children. The root bone hangs under the truck through the ragdoll
            // object.
            bones[i] = CreateObject(b.name, b.parent >= 0 ? bones[b.parent] : root);
            bones[i]->SetPosition(b.position);
            RigidBody* rb = bones[i]->AddComponent<RigidBody>();
            rb->SetMass(b.mass);
            rb->SetAngularDrag(RAGDOLL_ANGULAR_DRAG);
            rb->SetSleepThresholds(SLEEP_LINEAR, SLEEP_ANGULAR);
            auto* capsule = bones[i]->AddComponent<CapsuleCollider>();
            capsule->radius = b.radius;
            capsule->height = b.height;
            capsule->direction = b.direction;
            if (b.parent >= 0) {
                auto* j = bones[i]->AddComponent<CharacterJoint>();
                j->connectedBody = bones[b.parent]->GetComponent<RigidBody>();
                // The spec gives the anchor in world space and the joint takes it in the bone's
                // own space, so the bone must already be in position here.
                j->anchor = bones[i]->InverseTransformPoint(b.anchor);
                j->axis = b.axis;
                // Bullet derives two directions perpendicular to the twist axis, and the first
                // becomes the swing axis: a twist axis of (1, 0, 0) gives (0, 1, 0).
                btVector3 x(b.axis.x, b.axis.y, b.axis.z), y, z;
                btPlaneSpace1(x, y, z);
                j->swingAxis = {y.x(), y.y(), y.z()};
                // The limits are written in radians and converted to the degrees the joint takes:
                // 0.7 is about 40.1 degrees, and 0.8 below is about 45.8.
                j->swing1Limit = j->swing2Limit = 0.7f * RAD_TO_DEG;
                j->lowTwistLimit = -0.8f * RAD_TO_DEG;
                j->highTwistLimit = 0.8f * RAD_TO_DEG;
            }
            if (b.fixedToTruck) {
                auto* f = bones[i]->AddComponent<FixedJoint>();
                f->connectedBody = truckBody;
                f->breakForce = FIXED_BREAK_FORCE;
            }
        }
    }
    void Step() { engine->Frame(DT); }
    float TruckZ() const { return FindObject("truck")->Position().z; }
};

// How far the truck went in the ten seconds: a timing of a parked truck would say nothing.
template <class Scene>
float TruckMetres() {
    Scene scene;
    const float start = scene.TruckZ();
    for (int s = 0; s < STEPS; ++s) {
        // The two scenes' Step methods take different arguments. The branch not chosen is
        // discarded at compile time, so each instantiation compiles only its own call.
        if constexpr (std::is_same_v<Scene, LayerScene>) scene.Step();
        else scene.Step(DT);
    }
    return scene.TruckZ() - start;
}

// Runs each scene from a fresh build and pools the step times of all runs. runs must be at least
// 1, since the median is read from samples without an empty check. allocsPerStep may be null;
// otherwise it gets the mean over the steps past the warm-up, 400 per run.
template <class Scene>
double MedianStepMicros(int runs, double* allocsPerStep) {
    std::vector<double> samples;
    long allocs = 0, counted = 0;
    for (int r = 0; r < runs; ++r) {
        Scene scene;
        for (int s = 0; s < STEPS; ++s) {
            bool steady = s >= WARMUP;
            if (steady) gCounting = true;
            long before = gAllocs.load();
            auto t0 = std::chrono::steady_clock::now();
            if constexpr (std::is_same_v<Scene, LayerScene>) scene.Step();
            else scene.Step(DT);
            auto t1 = std::chrono::steady_clock::now();
            // Switched off before the push_back below, whose growth would otherwise be charged to
            // the layer or to Bullet.
            gCounting = false;
            if (steady) {
                allocs += gAllocs.load() - before;
                ++counted;
            }
            samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    if (allocsPerStep) *allocsPerStep = counted ? static_cast<double>(allocs) / static_cast<double>(counted) : 0;
    // Only the middle element needs its sorted place, so a full sort is spared. With 500 samples
    // that is index 250, the upper of the two middle values.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

void BM_RagdollTenSecondsLayer(benchmark::State& state) {
    std::unique_ptr<LayerScene> scene;
    for (auto _ : state) {
        state.PauseTiming();
        // The old scene must be gone before the new one is built. Assigning over it would run its
        // destructor last, clearing the new scene's physics backend and deleting its folder.
        scene.reset();
        scene = std::make_unique<LayerScene>();
        state.ResumeTiming();
        for (int s = 0; s < STEPS; ++s) scene->Step();
    }
    scene.reset();
    // Counts steps as items, so the reported rate is physics steps per second.
    state.SetItemsProcessed(state.iterations() * STEPS);
}
BENCHMARK(BM_RagdollTenSecondsLayer)->Unit(benchmark::kMillisecond);

void BM_RagdollTenSecondsRawBullet(benchmark::State& state) {
    std::unique_ptr<RawRagdollScene> scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset();
        scene = std::make_unique<RawRagdollScene>();
        state.ResumeTiming();
        for (int s = 0; s < STEPS; ++s) scene->Step(DT);
    }
    scene.reset();
    state.SetItemsProcessed(state.iterations() * STEPS);
}
BENCHMARK(BM_RagdollTenSecondsRawBullet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before any scene exists, so Bullet's allocations go through the counting hook from the
    // start.
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
    RegisterEngineComponents();
    RegisterPhysicsComponents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Alternate the two so that drift in the machine's speed affects both alike.
    std::vector<double> layer, raw;
    double allocs = 0, rawAllocs = 0;
    for (int round = 0; round < 11; ++round) {
        // Allocations are taken from the first round only; later rounds pass null and add just a
        // time.
        layer.push_back(MedianStepMicros<LayerScene>(1, round == 0 ? &allocs : nullptr));
        raw.push_back(MedianStepMicros<RawRagdollScene>(1, round == 0 ? &rawAllocs : nullptr));
    }
    std::sort(layer.begin(), layer.end());
    std::sort(raw.begin(), raw.end());
    // With 11 rounds, index 5 is the exact middle, so each figure is a median of per-round
    // medians.
    double us = layer[layer.size() / 2], rawUs = raw[raw.size() / 2];
    std::cout << "ragdoll_step_us=" << us << "\n";
    std::cout << "ragdoll_step_raw_bullet_us=" << rawUs << "\n";
    std::cout << "ragdoll_step_ratio_vs_raw_bullet=" << us / rawUs << "\n";
    std::cout << "ragdoll_step_allocs=" << allocs << "\n";
    std::cout << "ragdoll_step_raw_bullet_allocs=" << rawAllocs << "\n";
    // Drives a fresh scene for another 500 steps, apart from the timed rounds.
    std::cout << "ragdoll_truck_metres=" << TruckMetres<LayerScene>() << "\n";
    std::cout << "ragdoll_truck_raw_bullet_metres=" << TruckMetres<RawRagdollScene>() << "\n";
    return 0;
}
