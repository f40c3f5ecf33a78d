// Time to render one frame at 1280x720 (offscreen window, so llvmpipe on machines without a GPU)
// of a level-like scene: ~60 boxes, a ragdoll of 11 capsules on a truck, a light with shadows,
// particles, and a UI of 20 widgets with text. Prints `render_frame_ms_p50=` (median of the
// timed frames, GPU work included) and `render_frame_fps_p50=`; when the game is built, also
// `render_level1_frame_ms_p50=` for the game's level 1 at its start menu and
// `render_level1_run_frame_ms_p50=` two seconds into a launch, and the same launch at 1920x1080 as
// `render_level1_run_1080_frame_ms_p50=`. `*_first_ms` is the first frame (shader compiles,
// glyph atlases, meshes and pictures of the level). `--level=N` times level N instead of level 1
// (the figures say `levelN`). `--screenshot=FILE [--scenario=frame|level1|level1_run]` writes one
// frame as PNG instead of timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backends/sdl_gl/WindowFrontend.h"
#include "engine/EngineCore.h"
#include "platform/engine.h"
#include "support/EngineWorld.h"
#if KOVRA_BENCH_LEVEL
#include "KovraGame/RegisterGame.h"
#include "app/PhysicsBackends.h"
#include "platform/physics.h"
#endif

using namespace kovra;

namespace {
int g_levelNo = 1;  // the game's level the level scenarios show
}  // namespace

namespace {

// Position, rotation and scale are local, so with a parent they count from that parent, and
// without one from the scene root. Euler angles are in degrees.
Object* Mesh(const char* name, const char* kind, Vec3 pos, Vec3 scale, Color color, Vec3 euler = {},
             Object* parent = nullptr) {
    Object* o = CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->SetLocalRotation(Quat::Euler(euler));
    o->SetLocalScale(scale);
    auto* mr = o->AddComponent<MeshRenderer>();
    mr->mesh = kind;
    mr->color = color;
    return o;
}

using test::CreateWidget;

Text* Label(Object* parent, const char* s, float size, TextAlign align = TextAlign::MiddleCenter) {
    Object* o = CreateWidget(parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    auto* t = o->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->alignment = align;
    return t;
}

// Fills the current scene with fixed objects and no random values, so each run draws the same
// picture. Scene::Start calls it once the engine has been constructed.
void BuildLevel() {
    Mesh("ground", "plane", {0, 0, 60}, {300, 1, 300}, {0.42f, 0.58f, 0.33f, 1});
    Mesh("road", "box", {0, 0.05f, 60}, {8, 0.1f, 160}, {0.35f, 0.35f, 0.38f, 1});
    // Rows of crates and walls along the road, a ramp and a stack at the end: 60 boxes.
    int boxes = 0;
    // Even crates stand on the left at x -5.5, odd ones on the right at 5.5. Crate 3, for example,
    // is at x 5.5 and z 28, turned by 45 degrees. The shared counter boxes runs on through the
    // loops below.
    for (int i = 0; i < 20; ++i, ++boxes) {
        const float z = 10 + 6.0f * static_cast<float>(i);
        Mesh("crate", "box", {(i % 2 ? 5.5f : -5.5f), 0.75f, z}, {1.5f, 1.5f, 1.5f}, {0.7f, 0.5f, 0.3f, 1},
             {0, 15.0f * i, 0});
    }
    // Six columns; i / 6 is an integer division made before the cast, so it gives whole rows. Box
    // 13 is in column 1 of row 2, at x -1.5 and y 2.5. Sixteen boxes make rows of 6, 6 and 4.
    for (int i = 0; i < 16; ++i, ++boxes)
        Mesh("wall", "box", {-2.5f + 1.0f * static_cast<float>(i % 6), 0.5f + static_cast<float>(i / 6), 70},
             {0.95f, 0.95f, 0.95f}, {0.75f, 0.2f, 0.2f, 1});
    // The same layout with five columns, which gives four full rows from y 0.5 to 3.5.
    for (int i = 0; i < 20; ++i, ++boxes)
        Mesh("stack", "box", {-2 + static_cast<float>(i % 5), 0.5f + static_cast<float>(i / 5), 110},
             {0.9f, 0.9f, 0.9f}, {0.2f, 0.45f, 0.75f, 1});
    // The loops above leave boxes at 56, so four ramp pieces remain. The 56 in the offsets is that
    // count: pieces 0 to 3 rise from y 0.6 to 0.9 and run from z 40 to 49. Changing a loop count
    // above means changing this number too, or the ramp shifts.
    for (; boxes < 60; ++boxes)
        Mesh("ramp", "box",
             {0, 0.6f + 0.1f * static_cast<float>(boxes - 56), 40 + 3.0f * static_cast<float>(boxes - 56)},
             {6, 0.3f, 3}, {0.8f, 0.75f, 0.3f, 1}, {-12, 0, 0});
    Mesh("barrel", "cylinder", {3, 0.6f, 30}, {0.8f, 0.6f, 0.8f}, {0.85f, 0.15f, 0.1f, 1});

    // The truck: chassis, cabin, cargo bed and four wheels.
    Object* truck = CreateObject("truck");
    // The parts below are placed relative to this point, so the chassis centre ends up at z 4 in
    // the world.
    truck->SetLocalPosition({0, 0, 4});
    Mesh("chassis", "box", {0, 0.9f, 0}, {2.2f, 0.6f, 5}, {0.9f, 0.6f, 0.1f, 1}, {}, truck);
    Mesh("cabin", "box", {0, 1.8f, 1.6f}, {2, 1.2f, 1.6f}, {0.9f, 0.6f, 0.1f, 1}, {}, truck);
    // Alpha 0.6 puts a see-through surface in the scene. With a unit box the cabin's front face is
    // at z 2.4, and the pane at 2.41 sticks out just past it, so the two faces don't coincide.
    Mesh("window", "box", {0, 1.95f, 2.41f}, {1.7f, 0.6f, 0.05f}, {0.6f, 0.8f, 0.95f, 0.6f}, {}, truck);
    // w % 2 picks the side and w < 2 the front pair: wheel 0 is front left, wheel 3 is rear right.
    // The 90 degree roll turns the cylinder's thin axis sideways, to point along the axle.
    for (int w = 0; w < 4; ++w)
        Mesh("wheel", "cylinder", {(w % 2 ? 1.15f : -1.15f), 0.5f, (w < 2 ? 1.6f : -1.6f)}, {1, 0.2f, 1},
             {0.1f, 0.1f, 0.1f, 1}, {0, 0, 90}, truck);
    // The ragdoll on the bed: 11 capsules.
    Object* ragdoll = CreateObject("ragdoll", truck);
    // A child of the truck, so offsets add up: the pelvis at local y 0.9 is at 1.6 + 0.9 = 2.5 in
    // the world, and at z 4 - 1 = 3.
    ragdoll->SetLocalPosition({0, 1.6f, -1});
    const Color skin{0.95f, 0.75f, 0.6f, 1}, shirt{0.2f, 0.5f, 0.9f, 1}, jeans{0.15f, 0.2f, 0.45f, 1};
    Mesh("pelvis", "capsule", {0, 0.9f, 0}, {0.35f, 0.15f, 0.25f}, jeans, {0, 0, 90}, ragdoll);
    Mesh("spine", "capsule", {0, 1.3f, 0}, {0.4f, 0.25f, 0.25f}, shirt, {}, ragdoll);
    Mesh("head", "capsule", {0, 1.85f, 0}, {0.25f, 0.15f, 0.25f}, skin, {}, ragdoll);
    // Runs for -1 and 1 only. Four limbs a side plus pelvis, spine and head make the 11 capsules;
    // multiplying x and the arm roll by s mirrors them.
    for (int side = -1; side <= 1; side += 2) {
        const float s = static_cast<float>(side);
        Mesh("upperArm", "capsule", {0.35f * s, 1.45f, 0}, {0.12f, 0.16f, 0.12f}, shirt, {0, 0, 70 * s}, ragdoll);
        Mesh("lowerArm", "capsule", {0.65f * s, 1.4f, 0}, {0.1f, 0.15f, 0.1f}, skin, {0, 0, 100 * s}, ragdoll);
        Mesh("upperLeg", "capsule", {0.15f * s, 0.6f, 0.1f}, {0.15f, 0.2f, 0.15f}, jeans, {-20, 0, 0}, ragdoll);
        Mesh("lowerLeg", "capsule", {0.15f * s, 0.2f, 0.15f}, {0.12f, 0.2f, 0.12f}, jeans, {}, ragdoll);
    }

    Object* cam = CreateObject("camera");
    cam->SetLocalPosition({4, 5, -6});
    cam->SetLocalRotation(Quat::Euler({18, -15, 0}));
    cam->AddComponent<Camera>();
    Object* sun = CreateObject("sun");
    sun->SetLocalRotation(Quat::Euler({50, -30, 0}));
    sun->AddComponent<DirectionalLight>();
    auto* sparks = CreateObject("sparks")->AddComponent<ParticleSystem>();
    // The particles are written straight into the system's list, which fixes their number and
    // places. They form a line from x -1 to 1.35, with heights repeating every seven.
    for (int i = 0; i < 48; ++i) {
        Particle p;
        p.position = {-1 + 0.05f * static_cast<float>(i), 2 + 0.02f * static_cast<float>(i % 7), 8};
        p.color = {0.8f, 0.05f, 0.05f, 0.9f};
        p.size = 0.12f;
        p.life = 1;
        sparks->particles.push_back(p);
    }
}

// The HUD and a menu: 20 widgets, most with text.
void BuildUi() {
    Object* canvas = CreateObject("canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Object* bar = CreateWidget(canvas, {0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 110});
    bar->AddComponent<Image>()->color = {0, 0, 0, 0.45f};
    Object* coins = CreateWidget(bar, {0, 0}, {0, 1}, {0, 0.5f}, {30, 0}, {360, 0});
    Label(coins, "Coins 12,480", 54, TextAlign::MiddleLeft)->GetObject().AddComponent<Outline>();
    Object* damage = CreateWidget(bar, {1, 0}, {1, 1}, {1, 0.5f}, {-30, 0}, {420, 0});
    Label(damage, "Damage 3,215", 54, TextAlign::MiddleRight);
    Object* level = CreateWidget(bar, {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {}, {300, 0});
    Label(level, "LEVEL 1", 60);
    Object* slider = CreateWidget(canvas, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 60}, {700, 50});
    slider->AddComponent<Image>()->color = {0.1f, 0.1f, 0.1f, 0.7f};
    auto* s = slider->AddComponent<Slider>();
    Object* fill = CreateWidget(slider, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    fill->AddComponent<Image>()->color = {0.95f, 0.7f, 0.1f, 1};
    Object* handle = CreateWidget(slider, {0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {30, 20});
    handle->AddComponent<Image>()->color = {1, 1, 1, 1};
    s->fillRect = fill;
    s->handleRect = handle;
    s->SetValue(0.65f);
    const char* buttons[] = {"JUMP", "VIEW", "ANGLE", "SHOP"};
    for (int i = 0; i < 4; ++i) {
        Object* b =
            CreateWidget(canvas, {1, 0}, {1, 0}, {1, 0}, {-30, 30 + 130.0f * static_cast<float>(i)}, {220, 110});
        b->AddComponent<Image>()->color = {0.15f, 0.55f, 0.25f, 0.9f};
        b->AddComponent<Button>();
        Label(b, buttons[i], 44);
    }
    Object* dial = CreateWidget(canvas, {0, 0}, {0, 0}, {0, 0}, {30, 30}, {160, 160});
    auto* img = dial->AddComponent<Image>();
    img->filled = true;
    img->fillMethod = FillMethod::Radial360;
    img->fillAmount = 0.6f;
    img->color = {0.9f, 0.2f, 0.2f, 0.9f};
    Label(CreateWidget(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {900, 120}),
          "Drag to steer, tap JUMP to fly", 40);
}

// One scenario at a time owns the window and the engine; switching scenarios rebuilds both.
struct Scene {
    std::string name;
    std::filesystem::path data;
    std::unique_ptr<WindowFrontend> window;
    std::unique_ptr<EngineCore> engine;
    double firstFrameMs = 0;
    bool Start(const std::string& scenario) {
        name = scenario;
        data = std::filesystem::temp_directory_path() / ("kovra-bench-render-" + std::to_string(::getpid()));
        Log::SetStderrEnabled(false);
        WindowOptions options;
        options.offscreen = true;
        if (scenario == "level1_run_1080") {
            options.width = 1920;
            options.height = 1080;
        }
        window = WindowFrontend::Create(options);
        if (!window) return false;
        RegisterEngineComponents();
        EngineConfig c;
        c.dataFolder = data.string();
        c.screenWidth = window->Width();
        c.screenHeight = window->Height();
        const bool run = scenario == "level1_run" || scenario == "level1_run_1080";
        if (scenario == "level1" || run) {
#if KOVRA_BENCH_LEVEL
            RegisterPhysicsComponents();
            RegisterGameComponents();
            Backends::SetPhysics(MakePhysicsBackend());
            c.contentRoot = KOVRA_SOURCE_CONTENT_DIR;
            engine = std::make_unique<EngineCore>(c);
            PreferenceStore::SetInt("SelectedLevel", g_levelNo);
            if (!engine->LoadSceneNow("MyLevel")) return false;
            for (int i = 0; i < 30; ++i) engine->Frame(1.0f / 60);  // start menu shown, level built
            if (run) {
                // Start, keep the pose, launch at the slider's value, and drive for two seconds.
                for (const char* handler : {"OnStartPlayButton", "OnPoseOkButton", "OnPowerGoButton"}) {
                    Button* b = Ui::FindButton(handler);
                    if (!b) return false;
                    b->Click();
                    for (int i = 0; i < 20; ++i) engine->Frame(1.0f / 60);
                }
                for (int i = 0; i < 120; ++i) engine->Frame(1.0f / 60);
            }
#else
            return false;
#endif
        } else {
            engine = std::make_unique<EngineCore>(c);
            BuildLevel();
            BuildUi();
            engine->Frame(1.0f / 60);
        }
        const auto t0 = std::chrono::steady_clock::now();
        window->Render();  // warm-up: shaders, glyph atlases, buffers
        window->FinishGpu();
        firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return true;
    }
    ~Scene() {
        engine.reset();
        Backends::SetPhysics(nullptr);
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
};

// Kept between calls, because the library may call one benchmark function several times while it
// looks for an iteration count. The scene is then built once.
std::unique_ptr<Scene> g_scene;
// Samples by scenario. All calls for a scenario add to the same list, including the library's
// short trial runs.
std::map<std::string, std::vector<double>> g_frameMs;
std::map<std::string, double> g_firstFrameMs;

// Frames are timed with the GPU work finished, so that llvmpipe's deferred rendering counts.
void RenderScenario(benchmark::State& state, const std::string& scenario) {
    if (!g_scene || g_scene->name != scenario) {
        // The old scene must be gone before the new one starts. Its destructor clears the global
        // physics backend and deletes the data folder, which has the same path for both, and would
        // otherwise take them from the new scene.
        g_scene.reset();
        auto scene = std::make_unique<Scene>();
        if (!scene->Start(scenario)) {
            // The half-started scene is destroyed on return and g_scene stays empty, so the next
            // scenario starts from nothing. No samples are stored, and PrintFigures later skips
            // this scenario.
            state.SkipWithError("scenario cannot start (no GL context, or no level content)");
            return;
        }
        g_scene = std::move(scene);
        g_firstFrameMs[scenario] = g_scene->firstFrameMs;
    }
    std::vector<double>& ms = g_frameMs[scenario];
    // The library reports averages over its iterations, so each frame is also timed here to get a
    // median and a 95th percentile.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        g_scene->window->Render();
        g_scene->window->FinishGpu();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
}

void BM_RenderFrame(benchmark::State& state) { RenderScenario(state, "frame"); }
// Real time counts, because CPU time of this thread would miss work done by the GPU or by
// llvmpipe's own threads. At least two seconds of frames are gathered.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
#if KOVRA_BENCH_LEVEL
// The game's level 1 as the start menu shows it (the truck on its launch spot, the menu UI).
void BM_RenderLevel1(benchmark::State& state) { RenderScenario(state, "level1"); }
BENCHMARK(BM_RenderLevel1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// Level 1 two seconds into a launch: the camera follows the truck down the course.
void BM_RenderLevel1Run(benchmark::State& state) { RenderScenario(state, "level1_run"); }
BENCHMARK(BM_RenderLevel1Run)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// The same launch on a 1920x1080 window.
void BM_RenderLevel1Run1080(benchmark::State& state) { RenderScenario(state, "level1_run_1080"); }
BENCHMARK(BM_RenderLevel1Run1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
#endif

// Sorts the samples in place, so their order in time is lost; main calls it after all benchmarks
// have ended.
void PrintFigures(const std::string& prefix, const std::string& scenario) {
    std::vector<double>& ms = g_frameMs[scenario];
    // A scenario that did not run prints no lines at all.
    if (ms.empty()) return;
    std::printf("%s_first_ms=%.1f\n", prefix.c_str(), g_firstFrameMs[scenario]);
    std::sort(ms.begin(), ms.end());
    // With 200 samples these are the sorted entries 100 and 190; with one sample both are entry 0.
    // For an even count the median is the upper of the two middle values.
    const double p50 = ms[ms.size() / 2], p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    std::printf("%s_ms_p50=%.2f\n", prefix.c_str(), p50);
    std::printf("%s_ms_p95=%.2f\n", prefix.c_str(), p95);
    // Derived from the median frame time: 12.5 ms gives 80.0.
    std::printf("%s_fps_p50=%.1f\n", prefix.c_str(), 1000.0 / p50);
    std::printf("%s_frames_timed=%zu\n", prefix.c_str(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::string screenshot, scenario = "frame";
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screenshot=", 13) == 0) screenshot = argv[i] + 13;
        else if (std::strncmp(argv[i], "--scenario=", 11) == 0) scenario = argv[i] + 11;
        else if (std::strncmp(argv[i], "--level=", 8) == 0) g_levelNo = std::max(1, std::atoi(argv[i] + 8));
        else args.push_back(argv[i]);
    }
    if (!screenshot.empty()) {
        Scene scene;
        if (!scene.Start(scenario)) return 1;
        return scene.window->Screenshot(screenshot) ? 0 : 1;
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scene.reset();
    if (g_frameMs["frame"].empty()) std::printf("render_frame_ms_p50=skipped (no OpenGL context)\n");
    PrintFigures("render_frame", "frame");
    const std::string level = "render_level" + std::to_string(g_levelNo);
    PrintFigures(level + "_frame", "level1");
    PrintFigures(level + "_run_frame", "level1_run");
    PrintFigures(level + "_run_1080_frame", "level1_run_1080");
    return 0;
}
