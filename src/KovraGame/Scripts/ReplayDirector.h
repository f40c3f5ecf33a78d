// The director's cut of a recorded run: which hard impacts it cuts to, in slow motion, and how
// fast replay time runs at each moment. Pure functions over the recording's events, any thread.
#pragma once

#include <vector>

#include "platform/replay.h"

namespace kovra {

struct DirectorShot {
    float start = 0, end = 0;  // replay seconds of the slowed window
    float impactTime = 0;      // the impact it is about
    Vec3 focus;                // where the impact happened
    int track = -1;            // the bone that hit, which the camera keeps in view; -1: none
    float magnitude = 0;
    int index = 0;  // order of the shot in the cut, for the camera angle
};

struct DirectorCut {
    static constexpr int MAX_SHOTS = 3;
    static constexpr float SLOW_SPEED = 0.25f;
    static constexpr float LEAD_SECONDS = 0.5f;    // slowed before the impact
    static constexpr float FOLLOW_SECONDS = 1.0f;  // slowed after it
    std::vector<DirectorShot> shots;               // in time order, never overlapping
    float duration = 0;                            // replay seconds

    // The shot that holds replay time t, or nullptr (the follow camera at full speed).
    const DirectorShot* ShotAt(float t) const;
    float SpeedAt(float t) const { return ShotAt(t) ? SLOW_SPEED : 1.0f; }
    // Wall-clock seconds the whole cut lasts when played at SpeedAt.
    float PlayedSeconds() const;
    // The replay time after each frame of `frameSeconds` when the cut is played from 0 at SpeedAt,
    // in the same arithmetic as the player's: the last one is the end.
    std::vector<float> FrameTimes(float frameSeconds) const;
};

// The hardest impacts (at most MAX_SHOTS, windows that would overlap are merged into the harder
// one), times measured from the recording's first kept step.
DirectorCut BuildDirectorCut(const RunRecording& recording);

}  // namespace kovra
