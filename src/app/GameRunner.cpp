// The run in its stages, in start-up order: settings, backends, services, scenes, frames,
// shutdown; main.cpp only reads the command line. Each backend is picked in one function below.
// The window can be left out of a build (-DKOVRA_WINDOW=OFF: KOVRA_HAS_WINDOW unset), and the
// game with -DKOVRA_APP_WITH_GAME=OFF (KOVRA_HAS_GAME unset); every other backend is always built.
#include "app/GameRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/Autoplay.h"
#include "app/ContentCatalog.h"
#include "app/DataFolderLock.h"
#include "app/EventsCommand.h"
#include "app/PhysicsBackends.h"
#include "app/ReplaySession.h"
#include "app/ScriptPlayer.h"
#include "app/ScriptReader.h"
#include "app/TemporaryDataFolder.h"
#include "app/ThumbnailRenderer.h"
#include "backends/ads/AdNetworkSetup.h"
#include "backends/ads/AdScreen.h"
#include "backends/cloud/CloudSettings.h"
#include "backends/review/DesktopReview.h"
#include "engine/EngineCore.h"
#include "engine/Services.h"
#include "engine/SilentAudio.h"
#include "engine/services/AppSettings.h"
#include "engine/services/PreferenceStorage.h"
#include "platform/ads_sdk.h"
#include "platform/clip.h"
#include "platform/cloud.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/reflect.h"
#include "platform/runtime.h"

// The web build (KOVRA_WEB) has no FFmpeg: the browser decodes video, and clips are not exported.
#if KOVRA_WEB
#include "backends/web/WebVideo.h"
#else
#include "app/MediaModuleLoader.h"
#include "backends/clip/ProcessClipExporter.h"
#endif
#if KOVRA_WINDOW_MODULE
#include "app/WindowModuleLoader.h"
#elif KOVRA_HAS_WINDOW
#include "backends/sdl_gl/SdlMixerAudio.h"
#include "backends/sdl_gl/WindowFrontend.h"
#endif
#if KOVRA_HAS_GAME
#include "KovraAppInfo.h"
#include "KovraGame/RegisterGame.h"
#endif

#ifndef KOVRA_SOURCE_CONTENT_DIR
#define KOVRA_SOURCE_CONTENT_DIR ""
#endif

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr float HEADLESS_FRAME_SECONDS = 1.0f / 60.0f;
// A headless run with nothing to end it stops after this much game time.
constexpr double DEFAULT_HEADLESS_SECONDS = 30.0;
// The bot's one run of a plain headless start ends well before this (splash, then about a
// minute of drive at most); content without a level scene still stops here.
constexpr double DEFAULT_BOT_SECONDS = 300.0;

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

bool OffscreenDriverRequested() {
    const char* v = std::getenv("SDL_VIDEODRIVER");
    return v && std::string_view(v) == "offscreen";
}

void RegisterComponents() {
    RegisterEngineComponents();
    RegisterPhysicsComponents();
#if KOVRA_HAS_GAME
    RegisterGameComponents();
#endif
}

void ConfigureAppInfo([[maybe_unused]] const JsonValue& settings) {
#if KOVRA_HAS_GAME
    // The ad network's account data: texts under "appInfo", never written in code.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [key, value] : settings["appInfo"].Members()) {
        if (value.IsString()) values.emplace_back(key, value.AsString());
        else Log::Error("App settings: appInfo." + key + " must be a text; ignored");
    }
    KovraAppInfo::Configure(values);
#endif
}

// While a script or the bot drives the pointer, the window's own pointer is ignored: the frontend
// still reads its events (close, resize), but the pointer set through EngineCore::SetPointer wins.
class ScriptedPointerFrontend : public Frontend {
public:
    explicit ScriptedPointerFrontend(std::unique_ptr<Frontend> inner) : inner_(std::move(inner)) {}
    bool PollEvents(PointerState& pointer) override {
        PointerState scripted = pointer;
        bool open = inner_->PollEvents(pointer);
        pointer = scripted;
        return open;
    }
    void Render() override { inner_->Render(); }
    int Width() const override { return inner_->Width(); }
    int Height() const override { return inner_->Height(); }
    bool Screenshot(const std::string& path) override { return inner_->Screenshot(path); }
    bool EscapePressed() override { return inner_->EscapePressed(); }
    bool WentToBackground() override { return inner_->WentToBackground(); }
    bool UploadTexture(TextureId id, const uint8_t* rgba, int width, int height) override {
        return inner_->UploadTexture(id, rgba, width, height);
    }
    void ReleaseTexture(TextureId id) override { inner_->ReleaseTexture(id); }

private:
    std::unique_ptr<Frontend> inner_;
};

// ---- The one place each backend is picked ----

// The window and its renderer, or nullptr (headless, or no window could be made).
std::unique_ptr<Frontend> PickFrontend([[maybe_unused]] const CommandLine& options, [[maybe_unused]] bool offscreen) {
#if KOVRA_HAS_WINDOW
    WindowOptions window;
    window.offscreen = offscreen;
    window.title = "Kovra";
    window.width = options.windowWidth;  // a clip is 1280 x 720 unless --window says otherwise
    window.height = options.windowHeight;
    if (options.renderThumbnails && options.windowWidth == 0) {
        window.width = THUMBNAIL_WIDTH;
        window.height = THUMBNAIL_HEIGHT;
    }
#if KOVRA_WINDOW_MODULE
    const WindowModule* module = LoadWindowModule();
    return module ? module->createFrontend(window) : nullptr;
#else
    return CreateWindowFrontend(window);
#endif
#else
    return nullptr;
#endif
}

// Windowed runs play through the mixer when a device opens; headless runs, and windows without
// a sound device, go on silently (keeping no record of what would have played).
std::unique_ptr<AudioSystem> PickAudio(bool silent) {
    std::unique_ptr<AudioSystem> audio;
#if KOVRA_HAS_WINDOW
#if KOVRA_WINDOW_MODULE
    if (!silent)
        if (const WindowModule* module = LoadWindowModule()) audio = module->createAudio();
#else
    if (!silent) audio = CreateSdlMixerAudio();
#endif
#endif
    if (!audio) audio = std::make_unique<SilentAudio>(false);
    return audio;
}

void InstallEngineBackends(bool silent, bool headless) {
    Backends::SetPhysics(MakePhysicsBackend());
    Backends::SetAudio(PickAudio(silent));
#if KOVRA_WEB
    Backends::SetVideo(CreateWebVideo());
#else
    Backends::SetVideo(CreateModuleVideo());
#endif
    // Our own review flow: a five-star dialog when windowed, a log line when headless.
    Review::SetService(CreateDesktopReviewService({"", "", headless, nullptr}));
}

void RemoveEngineBackends() {
    Backends::SetAudio(nullptr);
    Backends::SetFrontend(nullptr);
    Backends::SetVideo(nullptr);
    Review::SetService(nullptr);
}

}  // namespace

std::string FindContentFolder(const std::string& requested, std::string& error) {
    std::error_code ec;
    if (!requested.empty()) {
        if (fs::is_directory(requested, ec)) return requested;
        error = "the content folder " + requested + " does not exist";
        return {};
    }
    if (fs::is_directory("content", ec)) return "content";
    std::string baked = KOVRA_SOURCE_CONTENT_DIR;
    if (!baked.empty() && fs::is_directory(baked, ec)) return baked;
    error = "no content folder: neither ./content nor " + (baked.empty() ? std::string("a built-in path") : baked) +
            " exists (use --content DIR)";
    return {};
}

int RunPrefs(const CommandLine& options) {
    std::optional<std::string> folder = ListedDataFolder(options, "prefs");
    if (!folder) return 1;
    std::string path = (fs::path(*folder) / "settings.db").string();
    std::error_code ec;
    if (!fs::exists(path, ec)) return 0;  // nothing stored yet
    Log::SetStderrEnabled(true);
    // Listing changes nothing: no journal switch, no damaged file set aside, works read-only.
    if (!PreferenceStorage::OpenForListing(path)) return 1;
    for (const auto& [key, value] : PreferenceStore::Dump()) std::printf("%s=%s\n", key.c_str(), value.c_str());
    PreferenceStorage::Close();
    return 0;
}

// What the stages hand each other, in the order they set it.
struct GameRun::Stages {
    explicit Stages(const CommandLine& o) : options(o) {}
    const CommandLine options;

    // Settings stage.
    std::string content;
    JsonValue settings;
    std::optional<ScriptPlayer> script;
    double lastScriptTime = 0;
    std::unique_ptr<ReplaySession> replay;
    std::string dataFolder;
    TemporaryDataFolder ownFolder;  // a run's own settings folder, removed at the end
    DataFolderLock folderLock;

    // Backends stage.
    bool headless = false;
    bool exporting = false;
    uint64_t seed = 0;
    std::unique_ptr<Frontend> frontend;
    bool backendsInstalled = false;

    // Services stage.
    std::unique_ptr<EngineCore> core;
    std::unique_ptr<AutoplayBot> bot;
    bool defaultBot = false;

    // Frames.
    double limit = 1e300;
    double elapsed = 0;
    int64_t frames = 0;
    std::chrono::steady_clock::time_point last;
    int exitCode = 0;
    bool started = false;
    bool finished = false;

    std::optional<int> LoadSettings();
    std::optional<int> ChooseBackends();
    std::optional<int> StartServices();
    std::optional<int> LoadScenes();
    void PrepareFrames();
    float FrameSeconds(std::optional<float> given);
    bool Frame(std::optional<float> given);
    int Shutdown();
    // The clip exporter, the cloud services and HTTP, in that order.
    void StopServices();
    // What every way out shares: services, the engine and the backends go, in that order.
    void TearDown();
};

// Settings: the content folder, the one settings object, the script, the replay and the data
// folder (locked for this process).
std::optional<int> GameRun::Stages::LoadSettings() {
    Log::SetStderrVerbose(options.verbose);    // kovra.log gets every line either way
    TemporaryDataFolder::RemoveLeftovers("");  // of replays, exports and --play runs that were killed
    std::string error;
    content = FindContentFolder(options.contentDir, error);
    if (content.empty()) {
        std::fprintf(stderr, "kovra: %s\n", error.c_str());
        return 2;
    }
    if (!LoadAppSettings(content, options.configFile, settings, error)) {
        std::fprintf(stderr, "kovra: %s\n", error.c_str());
        return 2;
    }
    InstallAppSettings(settings);  // the one settings object: App::Version() and the rest read it
    if (!options.scriptFile.empty()) {
        std::string text;
        std::string why;
        if (!ReadInputFile(options.scriptFile, text, why)) {
            std::fprintf(stderr, "kovra: the script %s %s\n", options.scriptFile.c_str(), why.c_str());
            return 2;
        }
        ScriptResult parsed = ParseScript(text);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "kovra: script %s %s\n", options.scriptFile.c_str(), parsed.error.c_str());
            return 2;
        }
        if (!parsed.actions.empty()) lastScriptTime = parsed.actions.back().time;
        script.emplace(std::move(parsed.actions));
    }
    if (options.playLevel > 0) {
        if (std::string why = CheckPair(content, options.playLevel, options.playVehicle); !why.empty()) {
            std::fprintf(stderr, "kovra: --play %d:%d: %s\n", options.playLevel, options.playVehicle, why.c_str());
            return 2;
        }
    }
    if (!options.replayFile.empty()) {
        replay = CreateReplaySession(options.replayFile, options.exportMp4, options.clipSeconds.value_or(0), error);
        if (!replay) {
            std::fprintf(stderr, "kovra: %s\n", error.c_str());
            return 2;
        }
    }
    dataFolder = options.dataDir.empty() ? Services::DefaultDataFolder() : options.dataDir;
    std::error_code ec;
    // Its own settings folder: neither a replay, the thumbnails nor a fixed pair touch the player's.
    if (replay || options.renderThumbnails || (options.playLevel > 0 && options.dataDir.empty())) {
        if (!ownFolder.Make(error)) {
            std::fprintf(stderr, "kovra: %s\n", error.c_str());
            return 2;
        }
        dataFolder = ownFolder.Path();
    }
    fs::create_directories(dataFolder, ec);
    if (!fs::is_directory(dataFolder, ec)) {
        std::fprintf(stderr, "kovra: cannot create the data folder %s\n", dataFolder.c_str());
        return 2;
    }
    std::string lockDetail;
    switch (folderLock.Acquire(dataFolder, lockDetail)) {
        case DataFolderLock::Result::Locked: break;
        case DataFolderLock::Result::HeldByAnother:
            std::fprintf(stderr,
                         "kovra: the data folder %s is in use by another kovra (%s); quit it first or use --data-dir\n",
                         dataFolder.c_str(), lockDetail.c_str());
            return 1;
        case DataFolderLock::Result::Unusable:
            std::fprintf(stderr,
                         "kovra: the data folder %s cannot be locked (%s); remove that file, or use --data-dir\n",
                         dataFolder.c_str(), lockDetail.c_str());
            return 1;
        case DataFolderLock::Result::Unavailable:
            // A read-only folder: the settings open read-only and say so; nothing can be lost.
            std::fprintf(stderr, "kovra: cannot lock the data folder %s (%s)\n", dataFolder.c_str(),
                         lockDetail.c_str());
            break;
    }
    return std::nullopt;
}

// Backends: headless or windowed, the frontend, then physics, audio, video and the review flow.
std::optional<int> GameRun::Stages::ChooseBackends() {
    headless = options.headless;
    bool offscreen = OffscreenDriverRequested();
    // A clip is rendered offscreen at its own size, with or without a display.
    exporting = !options.exportMp4.empty();
    if (exporting) headless = false, offscreen = true;
    // An offscreen window that no script, bot, replay or time limit drives would run unseen for
    // ever (SDL_VIDEODRIVER=offscreen left set in a shell): without a display, play headless then.
    bool nothingEndsIt = options.scriptFile.empty() && !options.autoplayRuns && options.replayFile.empty() &&
                         !options.maxSeconds && options.screenshotFile.empty() && !options.renderThumbnails;
    if (offscreen && !exporting && !HasDisplay() && nothingEndsIt) offscreen = false;
    if (!headless && !HasDisplay() && !offscreen) {
        if (!options.screenshotFile.empty() || options.renderThumbnails) {
            offscreen = true;  // a frame to capture, but nothing to show it on
        } else {
            std::printf("kovra: no display (DISPLAY and WAYLAND_DISPLAY are unset): running headless\n");
            headless = true;
        }
    }
    if (!headless) {
        frontend = PickFrontend(options, offscreen);
#if KOVRA_HAS_WINDOW
        if (!frontend && exporting) {
            std::fprintf(stderr, "kovra: --export-mp4 needs an offscreen renderer, which could not be made\n");
            return 1;
        }
        if (!frontend) std::printf("kovra: the window could not be opened: running headless\n");
#else
        std::printf("kovra: this build has no window frontend: running headless\n");
#endif
        if (!frontend) headless = true;
    }
    seed = options.seed ? *options.seed : std::random_device{}();
    RegisterComponents();
    InstallEngineBackends(headless || exporting, headless);  // a clip's sound is mixed into the file, not played
    backendsInstalled = true;
    return std::nullopt;
}

// Services: the engine core, then the app's account data, the cloud services, the ad network,
// the bot, the recorder and the clip exporter.
std::optional<int> GameRun::Stages::StartServices() {
    EngineConfig config;
    config.contentRoot = content;
    config.dataFolder = dataFolder;
    config.headless = headless;
    config.seed = seed;
    if (options.windowWidth > 0) {
        config.screenWidth = options.windowWidth;
        config.screenHeight = options.windowHeight;
    }
    if (frontend) {
        config.screenWidth = frontend->Width();
        config.screenHeight = frontend->Height();
    }
    if (frontend && (script || options.autoplayRuns))
        frontend = std::make_unique<ScriptedPointerFrontend>(std::move(frontend));
    Backends::SetFrontend(std::move(frontend));
    core = std::make_unique<EngineCore>(config);
    Log::Info("kovra " + App::Version() + " seed " + std::to_string(seed) + (headless ? " headless" : " windowed") +
              ", content " + content + ", data " + App::DataFolder());
    ConfigureAppInfo(settings);
    Cloud::Install(
        CreateCloudServices(CloudSettings::Read(settings["cloud"], content, App::DataFolder(), App::Version())));
    // Nobody watches full-screen adverts in headless, scripted or bot runs: they follow the
    // configured outcome, so those runs see the same flow of events as a player would.
    AdNetworkSetup adSetup{content, App::DataFolder(), headless, headless || script || options.autoplayRuns};
    std::shared_ptr<AdNetwork> adNetwork = CreateAdNetwork(settings["adNetwork"], adSetup);
    Ads::Install(adNetwork);
    if (script) {
        // The script acts on the advert on screen as a player would.
        script->adAction = [network = adNetwork.get()](const std::string& action) {
            AdScreen& screen = network->Screen();
            if (action == "close") return screen.Close();
            if (action == "click") return screen.Click();
            return screen.Complete();
        };
    }

    if (options.renderThumbnails) {
        bot = headless ? nullptr : CreateThumbnailRenderer(content);
        if (!bot) {
            std::fprintf(stderr,
                         "kovra: --render-thumbnails needs a window (offscreen will do) and readable content\n");
            return 2;
        }
    }
    if (options.autoplayRuns) {
        bot = CreateAutoplayBot(*options.autoplayRuns, options.playLevel, options.playVehicle);
        if (!bot) Log::Error("--autoplay: this program has no autoplay bot yet; playing without it");
    }
    // A headless run with nobody to play it shows the game anyway: one bot run to its result.
    defaultBot = headless && !script && !options.autoplayRuns && !replay && !options.renderThumbnails;
    if (defaultBot) {
        bot = CreateAutoplayBot(1);
        std::printf("kovra: headless without --script or --autoplay: a bot plays one run to its result\n");
    }
    ConfigureRecording(options.recordFile);
    // SAVE CLIP runs this program again to render and encode, so the game never waits for it.
#if !KOVRA_WEB
    if (!replay) {
        // This very program, even when its file was replaced (an update) while it runs.
        std::error_code ec;
        std::string contentAbs = fs::absolute(content, ec).string();
        Clips::SetExporter(
            std::make_unique<ProcessClipExporter>("/proc/self/exe", std::vector<std::string>{"--content", contentAbs}));
    }
#endif
    return std::nullopt;
}

// Scenes: the first scene, or the recorded level and vehicle of a replay.
std::optional<int> GameRun::Stages::LoadScenes() {
    std::string firstScene = options.renderThumbnails ? THUMBNAIL_SCENE : settings.GetString("firstScene", "Splash");
    if (replay) {
        std::string error;
        if (!replay->Start(*core, error)) {
            std::fprintf(stderr, "kovra: --replay %s: %s\n", options.replayFile.c_str(), error.c_str());
            return 2;
        }
    } else if (!core->LoadSceneNow(firstScene)) {
        Log::Error("kovra: cannot load the first scene \"" + firstScene + "\"");
        return 1;
    }
    return std::nullopt;
}

// Frames: how long the run goes on.
void GameRun::Stages::PrepareFrames() {
    limit = options.maxSeconds ? *options.maxSeconds : defaultBot ? DEFAULT_BOT_SECONDS : 1e300;
    if (headless && !options.maxSeconds && !bot && !replay) {
        limit = std::max(DEFAULT_HEADLESS_SECONDS, lastScriptTime + 1.0);
        std::printf("kovra: headless run of at most %s s of game frames (--max-seconds S to change)\n",
                    FormatFloat(static_cast<float>(limit)).c_str());
    }
    last = std::chrono::steady_clock::now();
}

float GameRun::Stages::FrameSeconds(std::optional<float> given) {
    if (float fixed = replay ? replay->FixedFrameSeconds() : 0; fixed > 0) return fixed;
    if (headless || options.fixedStep) {
        // While a real network service is waited on, a headless run keeps to real time.
        if (NetworkWait::Active())
            std::this_thread::sleep_until(last + std::chrono::duration<double>(HEADLESS_FRAME_SECONDS));
        last = std::chrono::steady_clock::now();
        return HEADLESS_FRAME_SECONDS;
    }
    if (given) return *given;
    int fps = Time::TargetFrameRate();
    if (fps > 0) std::this_thread::sleep_until(last + std::chrono::duration<double>(1.0 / fps));
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    return dt;
}

bool GameRun::Stages::Frame(std::optional<float> given) {
    if (core->QuitRequested() || elapsed + 1e-9 >= limit) return false;
    if (script) script->BeforeFrame(elapsed, *core);
    if (bot) {
        bot->BeforeFrame(elapsed, *core);
        if (bot->Finished()) return false;
    }
    if (core->QuitRequested()) return false;
    float dt = FrameSeconds(given);
    core->Frame(dt);
    elapsed += dt;
    ++frames;
    if (replay) {
        bool replayOk = true;
        replay->AfterFrame(*core);
        if (replay->Finished(replayOk)) {
            if (!replayOk) exitCode = 1;
            return false;
        }
    }
    return true;
}

void GameRun::Stages::StopServices() {
    Clips::SetExporter(nullptr);  // a clip still being made is stopped with its child
    // The cloud services first: their flush of analytics (at most 1 s) may still use HTTP.
    Cloud::Install(nullptr);
    Http::Shutdown();  // requests still in flight are dropped before the engine goes
}

void GameRun::Stages::TearDown() {
    StopServices();
    Ads::Install(nullptr);  // its thread ends while the engine still exists
    bot.reset();
    core.reset();
    if (backendsInstalled || frontend) RemoveEngineBackends();
    frontend.reset();
    ownFolder.Remove();
    finished = true;
}

// Shutdown after frames: the recording, a screenshot, the summaries, the settings save.
int GameRun::Stages::Shutdown() {
    FlushRecording();
    if (!options.screenshotFile.empty()) {
        if (Frontend* f = Backends::FrontendOrNull()) {
            if (!f->Screenshot(options.screenshotFile)) exitCode = 1;
        } else {
            Log::Info("--screenshot: no renderer in a headless run; " + options.screenshotFile + " not written");
        }
    }
    if (bot) bot->PrintSummary();
    StopServices();
    if (replay) replay->PrintSummary();
    // An export stopped before its last frame (the window closed, a quit) wrote nothing.
    if (bool ok = false; exporting && (!replay->Finished(ok) || !ok)) {
        if (!replay->Finished(ok))
            std::fprintf(stderr, "kovra: --export-mp4 %s: stopped before the end; nothing written\n",
                         options.exportMp4.c_str());
        exitCode = 1;
    }
    bool saved = PreferenceStore::Save();
    if (!saved) exitCode = 1;
    std::string scene = Scenes::ActiveName();
    std::string folder = App::DataFolder();
    Ads::Install(nullptr);
    if (headless) {
        std::printf("kovra: headless run finished%s\n", core->QuitRequested() ? " (quit)" : "");
        std::printf("  simulated: %s s in %lld frames of 1/60 s\n", FormatFloat(static_cast<float>(elapsed)).c_str(),
                    static_cast<long long>(frames));
        std::printf("  scene: %s\n", scene.c_str());
        std::printf("  seed: %llu\n", static_cast<unsigned long long>(seed));
        if (folder == ownFolder.Path()) {
            // A replay's or a --play run's own folder goes at the end: no file there to look at.
            std::printf("  settings and log: in a temporary folder, removed at exit (%s; --verbose prints the log)\n",
                        saved ? "saved" : "NOT saved");
        } else {
            std::printf("  settings: %s (%s)\n", (fs::path(folder) / "settings.db").string().c_str(),
                        saved ? "saved" : "NOT saved, see the log");
            std::printf("  log: %s (every line; --verbose prints them here too)\n",
                        (fs::path(folder) / "kovra.log").string().c_str());
        }
        std::fflush(stdout);
    }
    TearDown();
    return exitCode;
}

GameRun::GameRun(const CommandLine& options) : s_(std::make_unique<Stages>(options)) {}

GameRun::~GameRun() {
    if (s_->started && !s_->finished) Finish();
}

std::optional<int> GameRun::Start() {
    for (auto stage : {&Stages::LoadSettings, &Stages::ChooseBackends, &Stages::StartServices, &Stages::LoadScenes}) {
        if (std::optional<int> code = ((*s_).*stage)()) {
            s_->TearDown();
            return code;
        }
    }
    s_->PrepareFrames();
    s_->started = true;
    return std::nullopt;
}

bool GameRun::Step(std::optional<float> frameSeconds) {
    if (!s_->started || s_->finished) return false;
    return s_->Frame(frameSeconds);
}

int GameRun::Finish() {
    if (!s_->started || s_->finished) return s_->exitCode;
    return s_->Shutdown();
}

int RunGame(const CommandLine& options) {
    GameRun run(options);
    if (std::optional<int> code = run.Start()) return *code;
    while (run.Step()) {}
    return run.Finish();
}

}  // namespace kovra
