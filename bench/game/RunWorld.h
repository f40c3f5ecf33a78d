// A run in the level scene as the game benchmarks play it: level 1 with vehicle 1 launched at
// power 0.9, the jump when the tutorial asks, frames of 1/60 s. Main thread only.
#pragma once

#include <filesystem>

#include "GameBenchWorld.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "support/LevelRun.h"

namespace kovra {

class RunWorld : public GameBenchWorld {
public:
    static constexpr float FRAME = 1.0f / 60.0f;
    explicit RunWorld(const std::string& name = "game") : GameBenchWorld(name) {}

    // Loads the level scene and launches; the run is in GO afterwards.
    void Launch() {
        Time::SetTimeScale(1);
        engine->LoadSceneNow("MyLevel");
        engine->Frame(FRAME);
        test::LaunchRun(*engine, 0.9f);
    }

    bool InGo() const {
        return MyLevelManager::instance && MyLevelManager::instance->currentState == MyLevelManager::State::GO;
    }

    // One frame of the run, as a player plays it: the jump follows the tutorial hint.
    void Frame() {
        engine->Frame(FRAME);
        MyLevelManager* m = MyLevelManager::instance;
        if (m && m->CurrentTutorialAction() == TutorialTrigger::Action::JUMP) m->OnGameJumpButton();
    }

    const std::filesystem::path& Data() const { return dataFolder; }
};

}  // namespace kovra
