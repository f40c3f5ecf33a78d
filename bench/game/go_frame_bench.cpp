// The cost of one whole frame (input, every hook, physics steps, contacts, sequences) while a run
// is in GO: level 1 with vehicle 1 launched at power 0.9 on the game's own content, headless, the
// player jumping when the tutorial asks. Google Benchmark times frames in a loop of runs; the
// summary lines give the distribution of single frames over whole runs:
// go_frame_us_p50, go_frame_us_p99 (and the run's length and frame count), and
// go_frame_allocations: heap allocations per frame in the steady drive (from half a second after
// the launch to the run's end), the mean over every such frame of the runs, the most in one
// frame and the share of frames that allocate at all (those that make objects: blood, blasts).
// Where a drive frame's time goes, from Bullet's own profile zones over five more runs:
// go_frame_sweeps_percent (the sweeps against tunnelling: Bullet's predictive sweep and its
// motion clamp), apart for the frames while the rider is fastened to the truck and after it let
// go (go_frame_sweeps_percent_fastened, _free), and go_frame_solve_percent and
// go_frame_collide_percent (the solver, and the bounds, pairs and contact points).
#include <LinearMath/btQuickprof.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "KovraGame/Scripts/MyRagdoll.h"
#include "RunWorld.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "support/AllocationCounter.h"

using namespace kovra;

namespace {

void BM_GoFrame(benchmark::State& state) {
    RunWorld world;
    world.Launch();
    for (auto _ : state) {
        if (!world.InGo()) {
            state.PauseTiming();
            world.Launch();
            state.ResumeTiming();
        }
        world.Frame();
    }
}
BENCHMARK(BM_GoFrame)->Unit(benchmark::kMicrosecond);

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Every frame of five whole runs, timed one by one.
void PrintRunSummary() {
    RunWorld world;
    std::vector<double> frameUs;
    double runSeconds = 0;
    long steadyAllocations = 0, steadyFrames = 0, worstFrame = 0, allocatingFrames = 0;
    constexpr int WARM_FRAMES = 30;
    constexpr int RUNS = 5;
    for (int run = 0; run < RUNS; ++run) {
        world.Launch();
        float launch = Time::Now();
        for (int frame = 0; frame < 60 * 120 && world.InGo(); ++frame) {
            const bool steady = frame >= WARM_FRAMES;
            if (steady) test::Allocations::Start();
            auto t0 = std::chrono::steady_clock::now();
            world.Frame();
            auto t1 = std::chrono::steady_clock::now();
            if (steady) {
                long n = test::Allocations::Stop();
                steadyAllocations += n;
                worstFrame = std::max(worstFrame, n);
                allocatingFrames += n > 0;
                ++steadyFrames;
            }
            frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        runSeconds += Time::Now() - launch;
    }
    std::cout << "go_frame_us_p50=" << Percentile(frameUs, 0.50) << "\n"
              << "go_frame_us_p99=" << Percentile(frameUs, 0.99) << "\n"
              << "go_frame_us_max=" << Percentile(frameUs, 1.0) << "\n"
              << "go_frames_count=" << frameUs.size() << "\n"
              << "go_run_game_seconds_mean=" << runSeconds / RUNS << "\n";
    if (test::Allocations::Counted() && steadyFrames > 0)
        std::cout << "go_frame_allocations="
                  << static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) << "\n"
                  << "go_frame_allocations_max=" << worstFrame << "\n"
                  << "go_frames_allocating_percent="
                  << 100.0 * static_cast<double>(allocatingFrames) / static_cast<double>(steadyFrames) << "\n";
}

// Seconds inside the few Bullet profile zones the summary names, by zone, while switched on.
// Bullet calls Enter and Leave around every zone it marks (nested; main thread only).
struct ZoneClock {
    enum Zone { SWEEP_PREDICTIVE, SWEEP_CLAMP, SOLVE, COLLIDE, OTHER, ZONES };
    using Clock = std::chrono::steady_clock;
    static inline std::array<double, ZONES> seconds{};
    static inline std::array<Zone, 64> open{};
    static inline std::array<Clock::time_point, 64> started{};
    static inline int depth = 0;

    static Zone Of(const char* name) {
        if (std::strcmp(name, "predictive convexSweepTest") == 0) return SWEEP_PREDICTIVE;
        if (std::strcmp(name, "CCD motion clamping") == 0) return SWEEP_CLAMP;
        if (std::strcmp(name, "solveConstraints") == 0) return SOLVE;
        if (std::strcmp(name, "performDiscreteCollisionDetection") == 0) return COLLIDE;
        return OTHER;
    }
    static void Enter(const char* name) {
        if (depth < static_cast<int>(open.size())) {
            open[depth] = Of(name);
            started[depth] = Clock::now();
        }
        ++depth;
    }
    static void Leave() {
        --depth;
        if (depth >= 0 && depth < static_cast<int>(open.size()))
            seconds[open[depth]] += std::chrono::duration<double>(Clock::now() - started[depth]).count();
    }
    static double Sweeps() { return seconds[SWEEP_PREDICTIVE] + seconds[SWEEP_CLAMP]; }
};

// True while the rider is fastened to its truck: its bones then do not sweep.
bool RiderFastened() {
    const MyLevelManager* m = MyLevelManager::instance;
    const MyRagdoll* rider = m ? m->myRagdoll.Get() : nullptr;
    const RigidBody* main = rider ? rider->MainBody() : nullptr;
    return main && !main->Sweeps();
}

// Five more whole runs with Bullet's zones timed: the shares of the drive frame's time.
void PrintWhereTheFrameGoes() {
    RunWorld world;
    btEnterProfileZoneFunc* bulletEnter = btGetCurrentEnterProfileZoneFunc();
    btLeaveProfileZoneFunc* bulletLeave = btGetCurrentLeaveProfileZoneFunc();
    btSetCustomEnterProfileZoneFunc(&ZoneClock::Enter);
    btSetCustomLeaveProfileZoneFunc(&ZoneClock::Leave);
    double frames[2] = {0, 0}, sweeps[2] = {0, 0};  // by fastened (1) or not (0)
    std::array<double, ZoneClock::ZONES> before{};
    for (int run = 0; run < 5; ++run) {
        world.Launch();
        for (int frame = 0; frame < 60 * 120 && world.InGo(); ++frame) {
            const int fastened = RiderFastened() ? 1 : 0;
            const double sweptBefore = ZoneClock::Sweeps();
            auto t0 = std::chrono::steady_clock::now();
            world.Frame();
            frames[fastened] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            sweeps[fastened] += ZoneClock::Sweeps() - sweptBefore;
        }
        if (run == 0) {  // the first run warms caches and pools: left out
            frames[0] = frames[1] = sweeps[0] = sweeps[1] = 0;
            before = ZoneClock::seconds;
        }
    }
    btSetCustomEnterProfileZoneFunc(bulletEnter);
    btSetCustomLeaveProfileZoneFunc(bulletLeave);
    auto percent = [](double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
    const double all = frames[0] + frames[1];
    std::cout << "go_frame_sweeps_percent=" << percent(sweeps[0] + sweeps[1], all) << "\n"
              << "go_frame_sweeps_percent_fastened=" << percent(sweeps[1], frames[1]) << "\n"
              << "go_frame_sweeps_percent_free=" << percent(sweeps[0], frames[0]) << "\n"
              << "go_frame_fastened_percent=" << percent(frames[1], all) << "\n"
              << "go_frame_solve_percent="
              << percent(ZoneClock::seconds[ZoneClock::SOLVE] - before[ZoneClock::SOLVE], all) << "\n"
              << "go_frame_collide_percent="
              << percent(ZoneClock::seconds[ZoneClock::COLLIDE] - before[ZoneClock::COLLIDE], all) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRunSummary();
    PrintWhereTheFrameGoes();
    return 0;
}
