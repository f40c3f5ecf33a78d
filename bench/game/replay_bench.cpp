// What the replay costs: recording one physics step of a run (every tracked bone, body and prop,
// and whether it allocates), one replay frame without physics next to one live frame of the run,
// and the clip export's speed at 1280x720 (the built program, as SAVE CLIP runs it). Headless
// level scene on the game's own content. Summary lines:
// record_step_us_p50, record_step_us_p99, record_step_allocations, record_tracks,
// go_frame_us_p50, replay_frame_us_p50, replay_frame_us_p99, export_fps, export_frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "KovraGame/Scripts/ReplayPlayer.h"
#include "KovraGame/Scripts/RunRecorder.h"
#include "RunWorld.h"

// Every allocation of the program is counted, so a step that allocates shows. GCC sees the
// replaced operators pair malloc with delete where they are inlined; they are a matched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long long> g_allocations{0};
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace kovra;

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// One recorded step: the recorder's physics-step hook in GO, capturing every track.
void BM_RecordStep(benchmark::State& state) {
    RunWorld world("replay");
    world.Launch();
    world.Frame();
    RunRecorder* recorder = RunRecorder::instance;
    recorder->OnPhysicsStep();
    for (auto _ : state) recorder->OnPhysicsStep();
    state.counters["tracks"] = recorder->Recording().TrackCount();
}
BENCHMARK(BM_RecordStep)->Unit(benchmark::kMicrosecond);

// The built program, as SAVE CLIP runs it; frames per second of wall time.
double ExportFps(const std::string& recording, const std::string& out, int& frames) {
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execl(KOVRA_PROGRAM, KOVRA_PROGRAM, "--replay", recording.c_str(), "--export-mp4", out.c_str(), "--content",
              KOVRA_SOURCE_DIR "/content", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    RunRecording r;
    std::string error;
    if (!LoadRecording(recording, r, error)) return 0;
    frames = static_cast<int>(BuildDirectorCut(r).FrameTimes(1.0f / 30).size());
    return frames / seconds;
}

void PrintSummary() {
    RunWorld world("replay");
    world.Launch();
    std::vector<double> goUs;
    for (int frame = 0; frame < 60 * 120 && world.InGo(); ++frame) {
        auto t0 = Clock::now();
        world.Frame();
        goUs.push_back(Us(t0, Clock::now()));
    }
    world.Frame();
    RunRecorder* recorder = RunRecorder::instance;
    RunRecording recording = recorder->Recording();

    // Steps recorded into a fresh ring of the same run: time and allocations per step.
    world.Launch();
    world.Frame();
    RunRecorder::instance->OnPhysicsStep();  // the launch step sizes the ring: its one allocation
    std::vector<double> stepUs;
    stepUs.reserve(5000);
    long long before = g_allocations.load();
    for (int i = 0; i < 5000; ++i) {  // past the ring's size: overwriting steps counts too
        auto t0 = Clock::now();
        recorder = RunRecorder::instance;
        recorder->OnPhysicsStep();
        stepUs.push_back(Us(t0, Clock::now()));
    }
    long long allocations = g_allocations.load() - before;

    // Replay frames of the first run, no physics, on the scene of a run that has ended.
    for (int frame = 0; frame < 60 * 120 && world.InGo(); ++frame) world.Frame();
    world.Frame();
    ReplayPlayer* player = ReplayPlayer::instance;
    std::string error;
    std::vector<double> replayUs;
    if (player->Begin(recording, error)) {
        player->SetCamera(ReplayPlayer::CameraMode::Follow);
        for (int frame = 0; frame < 60 * 60 && player->TimeSeconds() < player->DurationSeconds(); ++frame) {
            auto t0 = Clock::now();
            world.Frame();
            replayUs.push_back(Us(t0, Clock::now()));
        }
        player->End();
    }

    std::string file = (world.Data() / "run.kvr").string(), clip = (world.Data() / "clip.mp4").string();
    int frames = 0;
    double fps = SaveRecording(recording, file, error) ? ExportFps(file, clip, frames) : 0;

    std::cout << "record_step_us_p50=" << Percentile(stepUs, 0.5) << "\n"
              << "record_step_us_p99=" << Percentile(stepUs, 0.99) << "\n"
              << "record_step_allocations=" << allocations << "\n"
              << "record_tracks=" << recording.TrackCount() << "\n"
              << "go_frame_us_p50=" << Percentile(goUs, 0.5) << "\n"
              << "replay_frame_us_p50=" << Percentile(replayUs, 0.5) << "\n"
              << "replay_frame_us_p99=" << Percentile(replayUs, 0.99) << "\n"
              << "export_frames=" << frames << "\n"
              << "export_fps=" << fps << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
