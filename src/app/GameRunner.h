// One `kovra` process: a run of the game in named stages (settings, backends, services, scenes,
// frames, shutdown) and the `kovra prefs` listing. The desktop loop (RunGame) and an outside
// driver (a browser's animation frames) both run frames through GameRun::Step. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "platform/json.h"

namespace kovra {

// The content folder: `requested` when given, else ./content, else the source tree's content
// folder baked in at build time. Empty (with the reason in `error`) when none exists.
std::string FindContentFolder(const std::string& requested, std::string& error);

// One run of the game. Start runs the stages up to the first frame; Step runs one frame; Finish
// shuts down (and is called by the destructor when the driver never did).
class GameRun {
public:
    explicit GameRun(const CommandLine& options);
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Settings, backends, services and the first scene. nullopt when frames may run; otherwise
    // the exit code of a run that could not start (everything it set up is already shut down).
    std::optional<int> Start();
    // One frame. `frameSeconds` is the driver's measured frame time; without it the run paces
    // itself (sleeps to the target frame rate when windowed). Headless runs and replays always
    // use their own fixed frame time. False once the run is over: quit, time limit, the bot or
    // the replay done; call Finish then.
    bool Step(std::optional<float> frameSeconds = std::nullopt);
    // Summary, settings save, services and backends removed. The exit code: 0 done, 1 failed
    // while running (settings not saved, a replay or export that failed).
    int Finish();

private:
    struct Stages;
    std::unique_ptr<Stages> s_;
};

// Exit codes: 0 done, 1 failed while running (no first scene, settings not saved), 2 bad input.
int RunGame(const CommandLine& options);
int RunPrefs(const CommandLine& options);

}  // namespace kovra
