// Video playback costs on a 640x360 H.264 clip (30 fps, textured so that it codes like footage):
// the player's per-frame hook on the main thread with the texture upload into an offscreen GL
// context and without one (headless), the worker's decoded frames per second, and the memory a
// playing video holds. Prints `name_unit=value` lines, after what they were measured with: the
// cores the process may use, the SDL video driver, llvmpipe's thread count and the GL renderer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include "backends/ffmpeg/FfmpegDecoder.h"
#include "engine/EngineCore.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/video.h"
#include "support/TestClip.h"
#if KOVRA_HAS_WINDOW
#include "backends/sdl_gl/WindowFrontend.h"
#endif

using namespace kovra;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int WIDTH = 640, HEIGHT = 360, FPS = 30, CLIP_FRAMES = 90, PLAY_FRAMES = 120;

// The player with its per-frame hook timed, counting only the frames in which a picture changed.
class TimedVideoPlayer final : public VideoPlayer {
public:
    std::vector<double> showUs;  // hooks that showed a new frame
    void OnFrame() override {
        const int64_t before = FramesShown();
        const auto t0 = Clock::now();
        VideoPlayer::OnFrame();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        // The frame that prepares (and makes the texture) is not steady playback: left out.
        if (IsPlaying() && before > 1 && FramesShown() != before) showUs.push_back(us);
    }
};

// Heap bytes in use (FFmpeg allocates through malloc too), in MB.
double HeapInUseMb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// Plays the clip for PLAY_FRAMES frames of 1/FPS s and prints the hook's figures under `label`.
void MainThreadCost(const std::string& clip, const std::string& data, const std::string& label, bool window) {
    EngineConfig config;
    config.dataFolder = data;
    config.headless = !window;
    EngineCore engine(config);
#if KOVRA_HAS_WINDOW
    if (window) {
        WindowOptions options;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.offscreen = true;
        // The window names its GL driver in a log line: the renderer the upload figures are for.
        int sink = Log::AddSink([](LogLevel, std::string_view line) {
            if (line.rfind("Window: ", 0) == 0)
                std::printf("# renderer: %.*s\n", static_cast<int>(line.size() - 8), line.data() + 8);
        });
        auto frontend = CreateWindowFrontend(options);
        Log::RemoveSink(sink);
        if (!frontend) {
            std::printf("# %s: no GL context here, skipped\n", label.c_str());
            return;
        }
        Backends::SetFrontend(std::move(frontend));
    }
#endif
    RegisterComponent<TimedVideoPlayer>("TimedVideoPlayer");
    Object* o = CreateObject("Video");
    auto* vp = o->AddComponent<TimedVideoPlayer>();
    vp->url = clip;
    vp->isLooping = true;
    vp->muted = true;
    vp->Play();
    for (int i = 0; i < PLAY_FRAMES; ++i) {
        engine.Frame(1.0f / FPS);
        // Leaves the worker time to decode the next picture, as the rest of a game frame would.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("video_main_%s_frame_us_mean=%.1f\n", label.c_str(), Mean(vp->showUs));
    std::printf("video_main_%s_frame_us_p95=%.1f\n", label.c_str(), Percentile(vp->showUs, 0.95));
    std::printf("video_main_%s_frame_us_max=%.1f\n", label.c_str(), Percentile(vp->showUs, 1.0));
    std::printf("video_main_%s_frames_shown=%lld\n", label.c_str(), static_cast<long long>(vp->FramesShown()));
    Destroy(o);
    engine.Frame(1.0f / FPS);
    Backends::SetFrontend(nullptr);
}

void WorkerRate(const std::string& path) {
    const double before = HeapInUseMb();
    const auto t0 = Clock::now();
    FfmpegDecoder decoder(path);
    VideoInfo info;
    std::string error;
    while (decoder.Poll(info, error) == VideoDecoder::Status::Opening) std::this_thread::yield();
    if (!error.empty()) {
        std::printf("# cannot decode the clip: %s\n", error.c_str());
        return;
    }
    // Take every frame as soon as it is there: the worker never waits for a slot for long.
    int frames = 0;
    double peakMb = 0;
    VideoFrame frame;
    while (!decoder.Finished()) {
        if (decoder.TakeFrame(frames * info.frameDuration, frame)) {
            ++frames;
            if (frames == CLIP_FRAMES / 2) peakMb = HeapInUseMb();
        } else {
            std::this_thread::yield();
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("video_worker_frames_per_s=%.0f\n", frames / seconds);
    std::printf("video_worker_frames=%d\n", frames);
    std::printf("video_buffers_mb=%.2f\n", static_cast<double>(decoder.BufferBytes()) / (1024.0 * 1024.0));
    std::printf("video_heap_held_mb=%.2f\n", peakMb - before);
}

}  // namespace

int main() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v ? v : "(unset)";
    };
    std::printf("video_cores=%d\n", cores);
    std::printf("# SDL_VIDEODRIVER=%s LP_NUM_THREADS=%s\n", env("SDL_VIDEODRIVER"), env("LP_NUM_THREADS"));
    const auto folder = std::filesystem::temp_directory_path() / ("kovra-video-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string clip = (folder / "clip.mp4").string();
    std::string error;
    if (!test::MakeClip(
            clip,
            {.width = WIDTH, .height = HEIGHT, .frames = CLIP_FRAMES, .fps = FPS, .codec = "libx264", .textured = true},
            &error)) {
        std::printf("# cannot make the clip: %s\n", error.c_str());
        return 1;
    }
    Backends::SetVideo(CreateFfmpegVideo());
    WorkerRate(clip);
    MainThreadCost(clip, (folder / "data-headless").string(), "headless", false);
#if KOVRA_HAS_WINDOW
    MainThreadCost(clip, (folder / "data-window").string(), "upload", true);
#endif
    Backends::SetVideo(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
