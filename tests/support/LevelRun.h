// The start of a run in the level scene, as the tests and the benchmarks play it: one recipe in
// one place. Header only and free of GoogleTest, so benchmarks include it too. Main thread only.
#pragma once

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/SliderController.h"
#include "engine/EngineCore.h"

namespace kovra::test {

constexpr float RUN_FRAME_SECONDS = 1.0f / 60.0f;

// From the level scene's start menu: START, OK, `poseFrames` frames of the pose, the power slider
// stopped at `power`, GO. Returns the controller, in GO.
inline MyLevelManager* LaunchRun(EngineCore& engine, float power, int poseFrames = 1) {
    MyLevelManager* m = MyLevelManager::instance;
    m->OnStartPlayButton();
    m->OnPoseOkButton();
    for (int i = 0; i < poseFrames; ++i) engine.Frame(RUN_FRAME_SECONDS);
    auto* slider = m->powerSliderController->GetComponent<SliderController>();
    slider->StopMove();
    slider->slider->SetValue(power);
    m->OnPowerGoButton();
    return m;
}

}  // namespace kovra::test
