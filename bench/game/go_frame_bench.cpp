// The cost of one whole frame (input, every hook, physics steps, contacts, sequences) while a run
// is in GO: level 1 with vehicle 1 launched at power 0.9 on the game's own content, headless, the
// player jumping when the tutorial asks. Google Benchmark times frames in a loop of runs; the
// summary lines give the distribution of single frames over whole runs:
// go_frame_us_p50, go_frame_us_p99 (and the run's length and frame count), and
// go_frame_allocations: heap allocations per frame in the steady drive (from half a second after
// the launch to the run's end), the mean over every such frame of the runs, the most in one
// frame and the share of frames that allocate at all (those that make objects: blood, blasts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRunSummary();
    return 0;
}
