// Instant replay of the last run on the result screen: puts the recorded placements back on the
// level's and vehicle's objects (no physics is stepped: the clock stands still while it plays),
// with pause, scrubbing, speeds from 1/8 to 2 and three cameras (the run's follow camera, a free
// orbit camera, an automatic director that cuts to the hardest impacts in slow motion), and "+N"
// over each impact. Leaving puts back every placement, menu, camera and the time scale as they
// were. One per level scene; main thread only.
#pragma once

#include <string>
#include <vector>

#include "KovraGame/Scripts/ReplayDirector.h"
#include "platform/engine.h"
#include "platform/replay.h"

namespace kovra {

class MyLevelManager;

class ReplayPlayer : public Component {
public:
    enum class CameraMode { Follow = 0, Orbit = 1, Director = 2 };
    static inline ReplayPlayer* instance = nullptr;
    static constexpr float SPEEDS[] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f};
    static constexpr int IMPACT_TEXTS = 6;
    static constexpr float IMPACT_TEXT_SECONDS = 1.0f;  // wall-clock seconds a "+N" stays up

    // ---- authored ----
    ObjectRef ReplayMenu;      // the replay's controls; everything else on the canvas is hidden
    ObjectRef ImpactLayer;     // full-screen widget under which the "+N" texts are placed
    Ref<Text> ReplayInfoText;  // time, speed and camera
    Ref<Slider> ReplaySlider;  // scrub bar, 0..1 of the run
    ObjectRef Canvas;          // the level's canvas

    // Starts playing `recording` on the current level and vehicle. False, with `error`, when the
    // recording does not fit them (another level or vehicle) or holds no step.
    bool Begin(const RunRecording& recording, std::string& error);
    // Stops and puts everything back. `quitWhenDone` programs end here instead.
    void End();
    bool IsPlaying() const { return playing_; }

    float TimeSeconds() const { return time_; }
    float DurationSeconds() const { return recording_.Seconds(); }
    void Seek(float seconds);
    float Speed() const { return SPEEDS[speedIndex_]; }
    void SetSpeedIndex(int index);
    bool Paused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    CameraMode Camera() const { return camera_; }
    void SetCamera(CameraMode mode) { camera_ = mode; }
    const DirectorCut& Cut() const { return cut_; }
    const RunRecording& Recording() const { return recording_; }
    // Advances replay time by `wallSeconds` at the chosen speed (the director's in its mode).
    void Advance(float wallSeconds);
    // Puts the placements of replay time `seconds` on the objects: exactly the recorded ones at a
    // step, blended between two steps otherwise.
    void ApplyAt(float seconds);
    // Where the replay camera is now (the last late frame).
    void CameraPose(Vec3& position, Quat& rotation) const;
    int VisibleImpactTexts() const;

    // Orbit camera controls (drag and wheel, or the buttons).
    void Orbit(float yawDegrees, float pitchDegrees);
    void Zoom(float factor);

    // Hides the controls but keeps the "+N" (clips).
    void SetControlsShown(bool shown);
    bool quitWhenDone = false;

    // ---- buttons ----
    void OnReplayButton();
    void OnReplayPauseButton() { paused_ = !paused_; }
    void OnReplaySlowerButton() { SetSpeedIndex(speedIndex_ - 1); }
    void OnReplayFasterButton() { SetSpeedIndex(speedIndex_ + 1); }
    void OnReplayCameraButton() { camera_ = static_cast<CameraMode>((static_cast<int>(camera_) + 1) % 3); }
    void OnReplayZoomInButton() { Zoom(0.8f); }
    void OnReplayZoomOutButton() { Zoom(1.25f); }
    void OnReplayExitButton() { End(); }

    static void DeclareHandlers(HandlerList<ReplayPlayer>& h);
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnDestroyed() override;

private:
    void PlaceCamera();
    void UpdateImpactTexts(float previousTime);
    void UpdateInfo();
    void ReadPointer();
    Vec3 TrackWorld(int track) const;

    RunRecording recording_;
    DirectorCut cut_;
    std::vector<ReplayEvent> impacts_;
    std::vector<ObjectRef> targets_;
    struct Saved {
        Vec3 position;
        Quat rotation;
        bool active = true;
    };
    std::vector<Saved> saved_;
    std::vector<std::pair<ObjectRef, bool>> savedWidgets_;
    ObjectRef camera_object_;
    Saved savedCamera_;
    ComponentHandle brain_;
    bool brainWasEnabled_ = false;
    float savedTimeScale_ = 1;

    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    int speedIndex_ = 3;
    CameraMode camera_ = CameraMode::Director;
    int followTrack_ = 0;
    int vehicleTrack_ = -1;  // the truck's body, which the director keeps out of its shots
    Vec3 followOffset_{0, 2, -6};
    float orbitYaw_ = 30, orbitPitch_ = 20, orbitDistance_ = 7;
    Vec3 cameraPosition_;
    Quat cameraRotation_;
    bool dragging_ = false;
    bool scrubbing_ = false;
    Vec2 lastPointer_;

    struct ImpactText {
        ObjectRef object;
        Vec3 world;
        float shownFor = 0;  // wall seconds left
        float nudge = 0;     // reference units up, so hits at one spot do not cover each other
    };
    std::vector<ImpactText> texts_;
    int nextText_ = 0;
};

}  // namespace kovra
