/*
 * Picks the hardest recorded impacts, gives each a slow-motion window and works out how replay
 * time maps to wall-clock time. BuildDirectorCut makes the shots; the other methods only read
 * them.
 */
#include "KovraGame/Scripts/ReplayDirector.h"

#include <algorithm>

namespace kovra {

// Windows include their start but not their end, so a time exactly at s.end is already outside the
// shot.
const DirectorShot* DirectorCut::ShotAt(float t) const {
    for (const DirectorShot& s : shots)
        if (t >= s.start && t < s.end) return &s;
    return nullptr;
}

// Example: a 10 s recording with one 1.5 s shot lasts 8.5 + 1.5 / 0.25 = 14.5 s.
float DirectorCut::PlayedSeconds() const {
    float slowed = 0;
    for (const DirectorShot& s : shots) slowed += s.end - s.start;
    return (duration - slowed) + slowed / SLOW_SPEED;
}

std::vector<float> DirectorCut::FrameTimes(float frameSeconds) const {
    std::vector<float> times;
    if (!(frameSeconds > 0)) return times;
    float t = 0;
    // Runs at least once, so a zero-length cut still yields one time, 0. A 0.1 s frame that starts
    // inside a shot advances replay time by 0.025 s.
    do {
        t = std::min(duration, t + frameSeconds * (1.0f * SpeedAt(t)));
        times.push_back(t);
    } while (t < duration);
    return times;
}

DirectorCut BuildDirectorCut(const RunRecording& recording) {
    DirectorCut cut;
    cut.duration = recording.Seconds();
    std::vector<ReplayEvent> impacts;
    for (const ReplayEvent& e : recording.Events())
        if (e.kind == ReplayEventKind::Impact) impacts.push_back(e);
    // Hardest first; equal impulses keep their order in time, so the cut is the same every time.
    std::stable_sort(impacts.begin(), impacts.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.magnitude > b.magnitude; });
    uint32_t first = recording.FirstStep();
    for (const ReplayEvent& e : impacts) {
        if (static_cast<int>(cut.shots.size()) >= DirectorCut::MAX_SHOTS) break;
        float t = static_cast<float>(e.step - first) * RunRecording::STEP_SECONDS;
        DirectorShot s;
        s.impactTime = t;
        s.start = std::max(0.0f, t - DirectorCut::LEAD_SECONDS);
        s.end = std::min(cut.duration, t + DirectorCut::FOLLOW_SECONDS);
        s.focus = e.position;
        s.track = e.track == ReplayEvent::NO_TRACK ? -1 : static_cast<int>(e.track);
        s.magnitude = e.magnitude;
        bool overlaps = false;
        // Impacts come hardest first, so the weaker one gives way: with a shot at 4.5 to 6.0, an
        // impact at 5.8 wants 5.3 to 6.8 and is dropped.
        for (const DirectorShot& o : cut.shots) overlaps = overlaps || (s.start < o.end && o.start < s.end);
        if (!overlaps && s.end > s.start) cut.shots.push_back(s);
    }
    // Selection went by strength; playback needs time order, and the index is numbered only after
    // this sort.
    std::sort(cut.shots.begin(), cut.shots.end(),
              [](const DirectorShot& a, const DirectorShot& b) { return a.start < b.start; });
    for (size_t i = 0; i < cut.shots.size(); ++i) cut.shots[i].index = static_cast<int>(i);
    return cut;
}

}  // namespace kovra
