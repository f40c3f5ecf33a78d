// The cost of one whole frame (input, every hook, physics steps, contacts, sequences) while a run
// is in GO: level 1 with vehicle 1 launched at power 0.9 on the game's own content, headless, the
// player jumping when the tutorial asks. Google Benchmark times frames in a loop of runs; the
// summary lines give the distribution of single frames over whole runs:
// go_frame_us_p50, go_frame_us_p99 (and the run's length and frame count).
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
    constexpr int RUNS = 5;
    for (int run = 0; run < RUNS; ++run) {
        world.Launch();
        float launch = Time::Now();
        for (int frame = 0; frame < 60 * 120 && world.InGo(); ++frame) {
            auto t0 = std::chrono::steady_clock::now();
            world.Frame();
            auto t1 = std::chrono::steady_clock::now();
            frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        runSeconds += Time::Now() - launch;
    }
    std::cout << "go_frame_us_p50=" << Percentile(frameUs, 0.50) << "\n"
              << "go_frame_us_p99=" << Percentile(frameUs, 0.99) << "\n"
              << "go_frame_us_max=" << Percentile(frameUs, 1.0) << "\n"
              << "go_frames_count=" << frameUs.size() << "\n"
              << "go_run_game_seconds_mean=" << runSeconds / RUNS << "\n";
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
