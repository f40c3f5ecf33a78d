// A headless engine world for tests and benchmarks: a real EngineCore on a temporary data folder,
// silent audio, a content root of the owner's choosing and, when asked, captured log lines.
// Free of GoogleTest (the test fixture is a thin layer over it). Main thread only, but for logLines.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EngineCore.h"
#include "engine/SilentAudio.h"
#include "platform/engine.h"

namespace kovra::test {

class EngineWorld {
public:
    EngineWorld() = default;
    virtual ~EngineWorld() = default;
    EngineWorld(const EngineWorld&) = delete;
    EngineWorld& operator=(const EngineWorld&) = delete;

    // Content root used by the engine; default: the repository's content folder.
    virtual std::string ContentRoot() const;
    // Called before the engine starts (register component types, install backends).
    virtual void BeforeStart() {}

    // Makes the data folder, registers the engine's component types and starts the engine.
    // `captureLog` collects every log line in logLines.
    void Open(const std::filesystem::path& folder, bool captureLog);
    // Stops the engine, removes every installed backend and the data folder.
    void Close();

    // Runs frames of 1/60 s (or the given length).
    void Step(int frames = 1, float frameSeconds = 1.0f / 60.0f);
    void StepSeconds(float seconds) { Step(static_cast<int>(seconds * 60.0f + 0.5f)); }
    // Restarts the engine on the same data folder (a process restart, as far as stored state goes).
    void Restart();

    bool LogContains(const std::string& fragment) const;
    size_t LogCount(const std::string& fragment) const;
    std::vector<std::string> ErrorLines() const;

    std::filesystem::path dataFolder;
    std::unique_ptr<EngineCore> engine;
    // Lines logged by other threads (cloud, HTTP workers) arrive under logMutex; LogCount and
    // ErrorLines take it, and so must a reader of logLines while such threads run.
    std::vector<std::pair<LogLevel, std::string>> logLines;
    mutable std::mutex logMutex;
    SilentAudio* audio = nullptr;  // owned by the backends
    EngineConfig config;

private:
    int sink_ = -1;
    void Start();
};

// Writes a file under a folder, creating parents (test content).
void WriteFile(const std::filesystem::path& path, const std::string& text);

// A UI widget: an object under `parent` with a RectTransform of these anchors, pivot, anchored
// position and size.
Object* CreateWidget(Object* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size);

}  // namespace kovra::test
