// Scenario benchmark: `kovra --headless --autoplay 20` on a fresh data folder, as a child process
// of the built program, so it measures exactly what a player's headless run does (splash, level
// builds, physics, UI model). Prints game seconds simulated per wall second.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

double g_factor = 0;

// Runs the program and returns the simulated game seconds it reports, or -1.
double RunAutoplay(const std::string& dataFolder) {
    std::string command = std::string("'") + KOVRA_PROGRAM + "' --headless --autoplay 20 --seed 1 --data-dir '" +
                          dataFolder + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[512];
    double simulated = -1;
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "  simulated: %lf s", &simulated) == 1) {}
    return pclose(pipe) == 0 ? simulated : -1;
}

void BM_Autoplay20(benchmark::State& state) {
    namespace fs = std::filesystem;
    double simulated = 0, wall = 0;
    int i = 0;
    for (auto _ : state) {
        fs::path folder = fs::temp_directory_path() / ("kovra-autoplay-bench-" + std::to_string(i++));
        fs::remove_all(folder);
        auto start = std::chrono::steady_clock::now();
        double s = RunAutoplay(folder.string());
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fs::remove_all(folder);
        if (s < 0) {
            state.SkipWithError("kovra --autoplay failed");
            return;
        }
        simulated += s;
    }
    g_factor = wall > 0 ? simulated / wall : 0;
    state.counters["realtime_factor"] = g_factor;
}
BENCHMARK(BM_Autoplay20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("autoplay_realtime_factor=%.1f\n", g_factor);
    return 0;
}
