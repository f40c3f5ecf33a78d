// Stored settings: one changed value written and saved, timed on the calling (main) thread, with
// the flushing thread (the game's way) and with every save waiting for the disk (the way before
// it, `_waiting`). Prints prefs_write_save_us= (median, back to back) and
// prefs_save_main_us_p50/_p99/_max for saves spaced as a game makes them (one every few
// milliseconds, so the disk work of one save can overlap the next); then what the flushing thread
// did: saves per flush, the longest time from a save to the end of its flush (what a power loss
// can take), checkpoints.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/PreferenceStorage.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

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

double Percentile(std::vector<double> v, double p) {
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

// Times `count` single write+save calls, `gap` apart.
std::vector<double> TimeSaves(int count, std::chrono::microseconds gap) {
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto t0 = Clock::now();
        kovra::PreferenceStore::SetInt("TotalCoin", i);
        kovra::PreferenceStore::Save();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (gap.count() > 0) std::this_thread::sleep_for(gap);
    }
    return us;
}

struct Timings {
    std::vector<double> burst, spaced;
    kovra::PreferenceStorage::SyncCounts syncs;
};

Timings Measure(std::chrono::milliseconds syncDelay) {
    kovra::PreferenceStorage::SetSyncDelay(syncDelay);
    std::string folder = BenchFolder();
    OpenStore(folder);
    Timings t;
    t.burst = TimeSaves(301, std::chrono::microseconds(0));
    t.spaced = TimeSaves(400, std::chrono::microseconds(3000));
    std::this_thread::sleep_for(2 * syncDelay);
    t.syncs = kovra::PreferenceStorage::Syncs();
    kovra::PreferenceStorage::Close();
    std::filesystem::remove_all(folder);
    kovra::PreferenceStorage::SetSyncDelay(kovra::PreferenceStorage::SYNC_DELAY);
    return t;
}

void PrintSaves(const char* name, const Timings& t) {
    std::printf("%s_us_p50=%.1f\n", name, Percentile(t.spaced, 0.5));
    std::printf("%s_us_p99=%.1f\n", name, Percentile(t.spaced, 0.99));
    std::printf("%s_us_max=%.1f\n", name, *std::max_element(t.spaced.begin(), t.spaced.end()));
}

void PrintSummary() {
    // Before: every save waits for the disk (what a build without the flushing thread does).
    Timings waiting = Measure(std::chrono::milliseconds(0));
    Timings flushed = Measure(kovra::PreferenceStorage::SYNC_DELAY);
    std::printf("prefs_write_save_us=%.1f\n", Percentile(flushed.burst, 0.5));
    std::printf("prefs_write_save_waiting_us=%.1f\n", Percentile(waiting.burst, 0.5));
    PrintSaves("prefs_save_main", flushed);
    PrintSaves("prefs_save_main_waiting", waiting);
    const kovra::PreferenceStorage::SyncCounts& c = flushed.syncs;
    std::printf("prefs_saves_per_flush=%.1f\n",
                static_cast<double>(c.committed) / static_cast<double>(std::max<uint64_t>(1, c.syncs)));
    std::printf("prefs_flushed_within_ms_max=%.1f\n", std::chrono::duration<double, std::milli>(c.longestWait).count());
    std::printf("prefs_flushed_all=%d\n", c.durable == c.committed ? 1 : 0);
    std::printf("prefs_checkpoints=%llu\n", static_cast<unsigned long long>(c.checkpoints));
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
