// Stored settings: one changed value written and saved (one SQLite transaction with WAL and
// synchronous=FULL, so the figure is mostly the disk's flush). Prints prefs_write_save_us=.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/PreferenceStorage.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

// Times changing one setting and saving it to a database in a temporary folder, first under Google
// Benchmark, then as single timings for the printed median. Both passes use the same folder name,
// taken from the process id, so each closes the storage and deletes the folder before the next
// opens it.
std::string BenchFolder() {
    auto folder = std::filesystem::temp_directory_path() / ("kovra-bench-prefs-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The 40 keys are saved here, before timing starts, so the first timed save does not carry them.
void OpenStore(const std::string& folder) {
    kovra::PreferenceStorage::Open(folder + "/settings.db");
    for (int i = 0; i < 40; ++i) kovra::PreferenceStore::SetInt("key" + std::to_string(i), i);  // a profile's worth
    kovra::PreferenceStore::Save();
}

void BM_PrefsWriteSave(benchmark::State& state) {
    std::string folder = BenchFolder();
    OpenStore(folder);
    int value = 0;
    for (auto _ : state) {
        // The value grows each time, so every save has a real change to write.
        kovra::PreferenceStore::SetInt("TotalCoin", ++value);
        benchmark::DoNotOptimize(kovra::PreferenceStore::Save());
    }
    kovra::PreferenceStorage::Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrefsWriteSave)->Unit(benchmark::kMicrosecond);

// The summary figure: median of single write+save timings.
void PrintSummary() {
    std::string folder = BenchFolder();
    OpenStore(folder);
    std::vector<double> us;
    for (int i = 0; i < 301; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        kovra::PreferenceStore::SetInt("TotalCoin", i);
        kovra::PreferenceStore::Save();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    kovra::PreferenceStorage::Close();
    std::filesystem::remove_all(folder);
    // Only the middle element needs its sorted place: index 150 of 301 has 150 samples on each
    // side.
    std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
    std::printf("prefs_write_save_us=%.1f\n", us[us.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    kovra::Log::SetStderrEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
