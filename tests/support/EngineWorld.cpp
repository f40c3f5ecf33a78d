/*
 * Builds and tears down an engine together with the global backends it runs on. Open prepares the
 * folder, log sink and config once, then hands over to Start, which installs audio, calls
 * BeforeStart and constructs the engine. Restart goes through Start again, keeping the folder,
 * sink and captured lines, while Close undoes everything.
 */
#include "support/EngineWorld.h"

#include <fstream>

#include "platform/cloud.h"

namespace kovra::test {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << text;
}

Object* CreateWidget(Object* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    Object* o = CreateObject("widget", parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

std::string EngineWorld::ContentRoot() const { return KOVRA_SOURCE_DIR "/content"; }

void EngineWorld::Open(const std::filesystem::path& folder, bool captureLog) {
    dataFolder = folder;
    std::filesystem::create_directories(dataFolder);
    // Attached before the engine starts, so that startup lines are captured too.
    if (captureLog)
        sink_ = Log::AddSink([this](LogLevel level, std::string_view line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.emplace_back(level, std::string(line));
        });
    RegisterEngineComponents();
    config.contentRoot = ContentRoot();
    config.dataFolder = dataFolder.string();
    config.headless = true;
    Start();
}

void EngineWorld::Start() {
    auto silent = std::make_unique<SilentAudio>();
    // Taken before the move, which leaves `silent` empty.
    audio = silent.get();
    Backends::SetAudio(std::move(silent));
    BeforeStart();
    engine = std::make_unique<EngineCore>(config);
}

void EngineWorld::Close() {
    Cloud::Install(nullptr);
    // The engine goes first, while the backends are still installed.
    engine.reset();
    Backends::SetPhysics(nullptr);
    Backends::SetAudio(nullptr);
    Backends::SetFrontend(nullptr);
    Backends::SetVideo(nullptr);
    // Negative means no sink was added; resetting it keeps a second Close from removing it twice.
    if (sink_ >= 0) Log::RemoveSink(sink_);
    sink_ = -1;
    std::error_code ec;
    // With an error code, a failed delete does not throw.
    std::filesystem::remove_all(dataFolder, ec);
}

void EngineWorld::Restart() {
    Cloud::Install(nullptr);  // a new process makes its cloud services anew (BeforeStart)
    // Without this, the assignment in Start would construct the new engine while the old one still
    // lived.
    engine.reset();
    Backends::SetPhysics(nullptr);
    Start();
}

void EngineWorld::Step(int frames, float frameSeconds) {
    for (int i = 0; i < frames; ++i) engine->Frame(frameSeconds);
}

bool EngineWorld::LogContains(const std::string& fragment) const { return LogCount(fragment) > 0; }

size_t EngineWorld::LogCount(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(logMutex);
    size_t n = 0;
    // Adds one per matching line, however often the fragment occurs in it.
    for (auto& [level, line] : logLines) n += line.find(fragment) != std::string::npos;
    return n;
}

std::vector<std::string> EngineWorld::ErrorLines() const {
    std::lock_guard<std::mutex> lock(logMutex);
    std::vector<std::string> out;
    for (auto& [level, line] : logLines)
        if (level == LogLevel::Error) out.push_back(line);
    return out;
}

}  // namespace kovra::test
