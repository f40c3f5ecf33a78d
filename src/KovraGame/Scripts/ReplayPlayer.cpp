/*
 * Plays a recorded run back on the live objects of the level, then returns the scene to the state
 * it was in. Begin matches the recording's tracks to objects, saves poses, camera, widgets and
 * time scale, and stops the game clock; End puts them back. In between, OnFrame reads the pointer,
 * advances replay time by unscaled time and poses the objects, while OnLateFrame places the camera
 * and projects the impact labels. The track number is the common index of targets_, saved_ and
 * each step's poses, so these must stay aligned.
 */
#include "KovraGame/Scripts/ReplayPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/RunRecorder.h"
#include "KovraGame/Scripts/SceneHelpers.h"
#include "platform/camera_rig.h"
#include "platform/physics.h"

namespace kovra {
namespace {

constexpr float ORBIT_DEGREES_PER_PIXEL = 0.3f;
constexpr float MIN_ORBIT_DISTANCE = 1.5f, MAX_ORBIT_DISTANCE = 40;
constexpr float DIRECTOR_DISTANCE = 4.5f;

// A quaternion and its negative are the same rotation, so b is negated when the dot product is
// below zero; otherwise the blend would turn the long way round. The linear mix is not of unit
// length and has to be normalized.
Quat Blend(Quat a, Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float s = dot < 0 ? -1.0f : 1.0f;
    return Quat{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                a.w + (s * b.w - a.w) * t}
        .Normalized();
}

// Tenths are cut off, not rounded: 75.48 s reads 1:15.4.
std::string Clock(float seconds) {
    char text[32];
    int whole = static_cast<int>(seconds);
    std::snprintf(text, sizeof text, "%d:%02d.%d", whole / 60, whole % 60, static_cast<int>((seconds - whole) * 10));
    return text;
}

// Speeds below 1 are shown as a fraction: 0.25 gives x1/4, while 2 gives x2. Rounding the
// reciprocal absorbs float error.
std::string SpeedText(float speed) {
    std::string text = speed >= 1 ? "x" : "x1/";
    text += std::to_string(speed >= 1 ? static_cast<long>(speed) : std::lround(1 / speed));
    return text;
}

const char* CameraName(ReplayPlayer::CameraMode mode) {
    switch (mode) {
        case ReplayPlayer::CameraMode::Follow: return "FOLLOW";
        case ReplayPlayer::CameraMode::Orbit: return "FREE";
        case ReplayPlayer::CameraMode::Director: return "DIRECTOR";
    }
    return "";
}

// Steps back from the centre against the view direction, so a camera with this yaw and pitch has
// the centre straight ahead.
Vec3 OrbitPosition(Vec3 centre, float yaw, float pitch, float distance) {
    Vec3 forward = Quat::Euler({pitch, yaw, 0}) * Vec3::Forward();
    return centre - forward * distance;
}

}  // namespace

void ReplayPlayer::DeclareHandlers(HandlerList<ReplayPlayer>& h) {
    h.Add<&ReplayPlayer::OnReplayButton>("OnReplayButton");
    h.Add<&ReplayPlayer::OnReplayPauseButton>("OnReplayPauseButton");
    h.Add<&ReplayPlayer::OnReplaySlowerButton>("OnReplaySlowerButton");
    h.Add<&ReplayPlayer::OnReplayFasterButton>("OnReplayFasterButton");
    h.Add<&ReplayPlayer::OnReplayCameraButton>("OnReplayCameraButton");
    h.Add<&ReplayPlayer::OnReplayZoomInButton>("OnReplayZoomInButton");
    h.Add<&ReplayPlayer::OnReplayZoomOutButton>("OnReplayZoomOutButton");
    h.Add<&ReplayPlayer::OnReplayExitButton>("OnReplayExitButton");
}

void ReplayPlayer::VisitFields(FieldVisitor& v) {
    v.Field("ReplayMenu", ReplayMenu);
    v.Field("ImpactLayer", ImpactLayer);
    v.Field("ReplayInfoText", ReplayInfoText);
    v.Field("ReplaySlider", ReplaySlider);
    v.Field("Canvas", Canvas);
}

void ReplayPlayer::OnCreated() { instance = this; }

void ReplayPlayer::OnDestroyed() {
    // The scene goes while a replay plays: the clock must not stay stopped for the next one.
    if (playing_) Time::SetTimeScale(savedTimeScale_);
    playing_ = false;
    // Cleared only if it still points here, so that another player which has registered since then
    // is kept.
    if (instance == this) instance = nullptr;
}

void ReplayPlayer::OnReplayButton() {
    RunRecorder* recorder = RunRecorder::instance;
    if (!recorder || !recorder->HasRecording()) {
        Log::Error("ReplayPlayer: no run has been recorded in this scene");
        return;
    }
    std::string error;
    if (!Begin(recorder->Recording(), error)) Log::Error("ReplayPlayer: " + error);
}

// Every refusal comes before the first change to the scene or to this object, so a false return
// leaves both as they were and only fills in the error.
bool ReplayPlayer::Begin(const RunRecording& recording, std::string& error) {
    MyLevelManager* m = MyLevelManager::instance;
    if (playing_) {
        error = "a replay is already playing";
        return false;
    }
    if (!m) {
        error = "no level to play the recording on";
        return false;
    }
    if (recording.StepCount() == 0) {
        error = "the recording holds no step";
        return false;
    }
    // Collected in a local list first: a track that fails to resolve halfway must not leave
    // targets_ partly replaced.
    std::vector<ObjectRef> targets;
    for (const std::string& path : recording.Tracks()) {
        Object* o = RunRecorder::ResolveTrack(path, *m);
        if (!o) {
            error = "the recording does not fit level " + std::to_string(recording.Setup().levelNo) + " with vehicle " +
                    std::to_string(recording.Setup().vehicleNo) + " as built here (no object " + path + ")";
            return false;
        }
        targets.emplace_back(o);
    }
    recording_ = recording;
    targets_ = std::move(targets);
    saved_.clear();
    // Saved in the order of targets_, because End restores by index.
    for (const ObjectRef& r : targets_) saved_.push_back({r->LocalPosition(), r->LocalRotation(), r->ActiveSelf()});

    // Without a ragdoll body among the tracks the camera follows track 0. A vehicle track of -1
    // means none was found, and PlaceCamera then skips its rule for avoiding the vehicle.
    followTrack_ = 0;
    vehicleTrack_ = -1;
    if (const MyTruck* truck = m->myTruck.Get())
        for (size_t i = 0; i < targets_.size(); ++i)
            if (targets_[i].Get() == &truck->GetObject()) vehicleTrack_ = static_cast<int>(i);
    if (const MyRagdoll* ragdoll = m->myRagdoll.Get())
        if (const RigidBody* body = ragdoll->mainRigidBody.Get())
            for (size_t i = 0; i < targets_.size(); ++i)
                if (targets_[i].Get() == &body->GetObject()) followTrack_ = static_cast<int>(i);
    // The run's follow camera: the offset of the view the player chose.
    if (Object* rig = m->vcamAnimator.Get())
        if (auto* selector = rig->GetComponent<CameraStateSelector>()) {
            std::string view = MyLevelManager::SelectedCam();
            for (size_t i = 0; i < selector->stateNames.size() && i < selector->stateCameras.size(); ++i)
                if (selector->stateNames[i] == view)
                    if (Object* c = selector->stateCameras[i].Get())
                        if (auto* vc = c->GetComponent<VirtualCamera>()) followOffset_ = vc->followOffset;
        }

    if (kovra::Camera* cam = kovra::Camera::Main()) {
        camera_object_ = &cam->GetObject();
        savedCamera_ = {cam->GetObject().Position(), cam->GetObject().Rotation(), true};
    }
    if (CameraBrain* brain = CameraBrain::Main()) {
        brain_ = brain->Handle();
        brainWasEnabled_ = brain->Enabled();
        // The brain has to be off while the replay sets the camera itself. Its earlier state is
        // kept, so End does not switch on a brain that was already disabled.
        brain->SetEnabled(false);
    }
    // Must be read before the clock is stopped, or End would restore 0.
    savedTimeScale_ = Time::TimeScale();
    Time::SetTimeScale(0);  // nothing of the run moves while its past plays

    savedWidgets_.clear();
    if (Object* canvas = Canvas.Get())
        for (Object* child : canvas->Children()) {
            // Each widget's state is noted before it is hidden, including the replay menu and the
            // impact layer, so End can return them to what they were as well.
            savedWidgets_.emplace_back(child, child->ActiveSelf());
            if (child != ReplayMenu.Get() && child != ImpactLayer.Get()) child->SetActive(false);
        }
    if (Object* menu = ReplayMenu.Get()) menu->SetActive(true);
    if (Object* layer = ImpactLayer.Get()) {
        layer->SetActive(true);
        // The labels are created for the first replay and reused by later ones.
        if (texts_.empty())
            for (int i = 0; i < IMPACT_TEXTS; ++i) {
                Object* o = CreateObject("ReplayImpact" + std::to_string(i), layer);
                auto* rect = o->AddComponent<RectTransform>();
                // Anchored to the lower left corner, since OnLateFrame computes label positions
                // from there.
                rect->anchorMin = rect->anchorMax = {0, 0};
                rect->sizeDelta = {240, 70};
                auto* text = o->AddComponent<Text>();
                text->fontSize = 48;
                text->color = {1, 0.85f, 0.1f, 1};
                o->SetActive(false);
                texts_.push_back({o, {}, 0});
            }
    }

    impacts_.clear();
    for (const ReplayEvent& e : recording_.Events())
        if (e.kind == ReplayEventKind::Impact) impacts_.push_back(e);
    cut_ = BuildDirectorCut(recording_);
    time_ = 0;
    paused_ = false;
    speedIndex_ = 3;
    dragging_ = false;
    playing_ = true;
    // The first pose must be applied before the camera is placed, because PlaceCamera reads the
    // positions of the posed objects.
    ApplyAt(0);
    PlaceCamera();
    UpdateInfo();
    Log::Info("ReplayPlayer: playing " + std::to_string(recording_.StepCount()) + " steps (" +
              FormatFloat(recording_.Seconds()) + " s), " + std::to_string(impacts_.size()) + " impacts, " +
              std::to_string(cut_.shots.size()) + " director shots");
    return true;
}

void ReplayPlayer::End() {
    if (!playing_) return;
    // Cleared before the restoring starts, so the frame callbacks no longer pose objects or move
    // the camera.
    playing_ = false;
    for (size_t i = 0; i < targets_.size(); ++i) {
        Object* o = targets_[i].Get();
        // An object may have been destroyed during the replay; the others are still restored.
        if (!o) continue;
        o->SetLocalPosition(saved_[i].position);
        o->SetLocalRotationExact(saved_[i].rotation);
        if (o->ActiveSelf() != saved_[i].active) o->SetActive(saved_[i].active);
    }
    if (Object* cam = camera_object_.Get()) cam->SetPositionAndRotation(savedCamera_.position, savedCamera_.rotation);
    if (Component* brain = brain_.Get()) brain->SetEnabled(brainWasEnabled_);
    Time::SetTimeScale(savedTimeScale_);
    for (ImpactText& t : texts_)
        if (Object* o = t.object.Get()) o->SetActive(false);
    for (auto& [widget, active] : savedWidgets_)
        if (Object* o = widget.Get()) o->SetActive(active);
    savedWidgets_.clear();
    Log::Info("ReplayPlayer: back to the result");
    if (quitWhenDone) App::Quit();
}

// Ends the labels on show, since they belong to the moment that was left. The pose is applied at
// once, so scrubbing also works while paused.
void ReplayPlayer::Seek(float seconds) {
    time_ = Clamp(seconds, 0, DurationSeconds());
    for (ImpactText& t : texts_) t.shownFor = 0;
    if (playing_) ApplyAt(time_);
}

void ReplayPlayer::SetSpeedIndex(int index) {
    speedIndex_ = std::clamp(index, 0, static_cast<int>(std::size(SPEEDS)) - 1);
}

// The director's slowdown multiplies the chosen speed: at speed 1 inside a shot, a 0.02 s frame
// advances the replay by 0.005 s. The result stops at the end of the recording.
void ReplayPlayer::Advance(float wallSeconds) {
    float speed = Speed() * (camera_ == CameraMode::Director ? cut_.SpeedAt(time_) : 1.0f);
    time_ = std::min(DurationSeconds(), time_ + wallSeconds * speed);
}

// Splits the time into a step and a fraction: 12.25 steps in shows step 12 blended a quarter of
// the way towards step 13. The last step has no successor and is shown as recorded.
void ReplayPlayer::ApplyAt(float seconds) {
    int steps = recording_.StepCount();
    if (steps == 0) return;
    float at = Clamp(seconds, 0, DurationSeconds()) / RunRecording::STEP_SECONDS;
    // i × STEP_SECONDS may divide back to a hair below i: such a time is step i.
    int i0 = std::min(static_cast<int>(at + 1e-3f), steps - 1);
    // The tolerance above can choose a step slightly later than the time, which would make the
    // fraction negative.
    float frac = std::max(0.0f, at - static_cast<float>(i0));
    const ReplayPose* a = recording_.Poses(i0);
    const ReplayPose* b = i0 + 1 < steps ? recording_.Poses(i0 + 1) : a;
    const uint8_t* active = recording_.Active(i0);
    // A time at (or a hair past) a step shows that step's recorded bits, not a blend.
    bool exact = frac < 1e-3f || b == a;
    for (size_t t = 0; t < targets_.size(); ++t) {
        Object* o = targets_[t].Get();
        if (!o) continue;
        if (exact) {
            o->SetLocalPosition(a[t].position);
            o->SetLocalRotationExact(a[t].rotation);
        } else {
            o->SetLocalPosition(Vec3::Lerp(a[t].position, b[t].position, frac));
            o->SetLocalRotation(Blend(a[t].rotation, b[t].rotation, frac));
        }
        // On and off cannot be blended, so the earlier step's flag holds until the next step is
        // reached.
        bool on = active[t] != 0;
        if (o->ActiveSelf() != on) o->SetActive(on);
    }
}

// An unknown track or a destroyed object yields the world origin, so a caller that cares must
// check the track first.
Vec3 ReplayPlayer::TrackWorld(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= targets_.size()) return {};
    const Object* o = targets_[static_cast<size_t>(track)].Get();
    return o ? o->Position() : Vec3{};
}

void ReplayPlayer::Orbit(float yawDegrees, float pitchDegrees) {
    orbitYaw_ += yawDegrees;
    // The limits keep the view short of straight down, where yaw would lose its meaning as a
    // direction.
    orbitPitch_ = Clamp(orbitPitch_ + pitchDegrees, -5, 85);
}

// A factor below 1 brings the camera closer.
void ReplayPlayer::Zoom(float factor) {
    orbitDistance_ = Clamp(orbitDistance_ * factor, MIN_ORBIT_DISTANCE, MAX_ORBIT_DISTANCE);
}

void ReplayPlayer::SetControlsShown(bool shown) {
    if (Object* menu = ReplayMenu.Get()) menu->SetActive(shown);
}

// The scrub bar is handled before the camera drag, because a press that belongs to the bar must
// not turn the camera too.
void ReplayPlayer::ReadPointer() {
    Vec2 p = Input::PointerPosition();
    // The scrub bar: pressing on it and dragging moves the replay time.
    if (Slider* slider = ReplaySlider.Get(); slider && slider->IsLive()) {
        if (auto* rect = slider->GetComponent<RectTransform>()) {
            Rect r = rect->ScreenRect();
            // Only a press inside the bar starts scrubbing. After that the pointer may leave the
            // bar; the clamp then holds the time at the nearer end.
            if (Input::PointerWentDown()) scrubbing_ = r.Contains(p);
            if (scrubbing_ && Input::PointerHeld() && r.width > 0)
                Seek(Clamp01((p.x - r.x) / r.width) * DurationSeconds());
        }
    }
    if (!Input::PointerHeld()) scrubbing_ = false;
    // A press on any widget found by the hit test does not start a camera drag.
    if (Input::PointerWentDown()) dragging_ = !scrubbing_ && Ui::HitTest(p) == nullptr;
    if (!Input::PointerHeld()) dragging_ = false;
    // The frame of the press is skipped: lastPointer_ still holds the place before it, and the
    // jump from there would swing the camera.
    if (dragging_ && !Input::PointerWentDown()) {
        Vec2 d = p - lastPointer_;
        if (d.x != 0 || d.y != 0) {
            if (camera_ != CameraMode::Orbit) camera_ = CameraMode::Orbit;  // a drag takes the camera
            Orbit(d.x * ORBIT_DEGREES_PER_PIXEL, -d.y * ORBIT_DEGREES_PER_PIXEL);
        }
    }
    // Each wheel unit scales the distance by 0.9: from 10, one unit gives 9 and minus one gives
    // about 11.1.
    if (float wheel = Input::WheelDelta(); wheel != 0) Zoom(std::pow(0.9f, wheel));
    lastPointer_ = p;
}

void ReplayPlayer::OnFrame() {
    if (!playing_) return;
    ReadPointer();
    // Taken after ReadPointer, so a jump on the scrub bar does not raise labels for all the
    // impacts it passed over.
    float previous = time_;
    if (!paused_) Advance(Time::UnscaledDeltaTime());
    ApplyAt(time_);
    UpdateImpactTexts(previous);
    UpdateInfo();
    if (quitWhenDone && time_ >= DurationSeconds()) End();
}

void ReplayPlayer::OnLateFrame() {
    if (!playing_) return;
    // Comes first because the labels below are projected with the camera position and rotation
    // stored by this call.
    PlaceCamera();
    // "+N" follow their impact point on screen.
    const kovra::Camera* cam = kovra::Camera::Main();
    const Object* layer = ImpactLayer.Get();
    const kovra::Canvas* canvas = Canvas.Get() ? Canvas->GetComponent<kovra::Canvas>() : nullptr;
    float scale = canvas ? canvas->ScaleFactor() : 1;
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // Half the vertical field of view; 60 degrees stands in when there is no main camera.
    float tanHalf = std::tan((cam ? cam->fieldOfView : 60) * 0.5f * DEG_TO_RAD);
    for (ImpactText& t : texts_) {
        Object* o = t.object.Get();
        if (!o || !layer) continue;
        // Brings the impact point into camera space, where z is the distance ahead. Points behind
        // or almost at the camera are hidden, as dividing by their z would give a useless
        // position.
        Vec3 local = cameraRotation_.Inverse() * (t.world - cameraPosition_);
        bool visible = t.shownFor > 0 && local.z > 0.1f;
        if (visible) {
            // Both values run from -1 to 1 across the picture. They become pixels and are then
            // divided by the canvas scale: x = 0 on a 1920 pixel wide screen at scale 2 gives 480
            // units.
            float x = local.x / (local.z * tanHalf * (w / h)), y = local.y / (local.z * tanHalf);
            // Rises as it fades, as score pop-ups do.
            float rise = (IMPACT_TEXT_SECONDS - t.shownFor) * 60;
            if (auto* rect = o->GetComponent<RectTransform>())
                rect->anchoredPosition = {(x + 1) * 0.5f * w / scale, (y + 1) * 0.5f * h / scale + rise + t.nudge};
        }
        if (o->ActiveSelf() != visible) o->SetActive(visible);
    }
}

void ReplayPlayer::PlaceCamera() {
    Vec3 target = TrackWorld(followTrack_);
    // The follow view is the starting value for all modes; the director mode keeps it between
    // shots.
    Vec3 position = target + followOffset_, centre = target;
    if (camera_ == CameraMode::Orbit) {
        position = OrbitPosition(target, orbitYaw_, orbitPitch_, orbitDistance_);
    } else if (camera_ == CameraMode::Director) {
        if (const DirectorShot* shot = cut_.ShotAt(time_)) {
            // Around the bone that hit, wherever the blow throws it, a little above so the
            // vehicle does not stand between.
            centre = shot->track >= 0 ? TrackWorld(shot->track) : shot->focus;
            // Each cut comes from another side, slowly turning while it lasts, and from the side
            // away from the vehicle when it is near, so that it does not stand in the picture.
            float turn = (time_ - shot->start) * 20;
            // The fallback yaw is 50, 160 or 270 degrees for shots 0, 1 and 2.
            float yaw = 50 + 110 * static_cast<float>(shot->index);
            Vec3 away = centre - TrackWorld(vehicleTrack_);
            away.y = 0;
            // Applies when the vehicle is between 0.1 and 10 units away on the ground plane. The
            // view then points from the bone towards the vehicle, offset by 35 degrees to
            // alternating sides, which puts the camera on the far side of the bone. Nearer than
            // that, the direction is too uncertain to use.
            if (vehicleTrack_ >= 0 && away.SqrMagnitude() > 0.01f && away.SqrMagnitude() < 100)
                yaw = std::atan2(-away.x, -away.z) * RAD_TO_DEG + (shot->index % 2 ? 35.0f : -35.0f);
            position = OrbitPosition(centre, yaw + turn, 28, DIRECTOR_DISTANCE);
        }
    }
    cameraPosition_ = position;
    cameraRotation_ = LookRotation(centre - position);
    if (Object* cam = camera_object_.Get()) cam->SetPositionAndRotation(cameraPosition_, cameraRotation_);
}

void ReplayPlayer::CameraPose(Vec3& position, Quat& rotation) const {
    position = cameraPosition_;
    rotation = cameraRotation_;
}

void ReplayPlayer::UpdateImpactTexts(float previousTime) {
    float dt = Time::UnscaledDeltaTime();
    // Labels age by wall-clock time, so they also run out while the replay is paused or in slow
    // motion.
    for (ImpactText& t : texts_) t.shownFor -= dt;
    if (texts_.empty() || time_ <= previousTime) return;
    uint32_t first = recording_.FirstStep();
    for (const ReplayEvent& e : impacts_) {
        float at = static_cast<float>(e.step - first) * RunRecording::STEP_SECONDS;
        // Takes impacts after the previous time and up to the current one. Going from 1.00 to
        // 1.02, an impact at 1.02 is shown now and not again in the next frame.
        if (at <= previousTime || at > time_) continue;
        ImpactText& t = texts_[static_cast<size_t>(nextText_)];
        // The labels are used in rotation, so when all are taken the one assigned longest ago is
        // overwritten.
        nextText_ = (nextText_ + 1) % static_cast<int>(texts_.size());
        t.world = e.position;
        t.shownFor = IMPACT_TEXT_SECONDS;
        // Offsets of 0, 40 or 80 units keep labels from impacts close together from covering one
        // another.
        t.nudge = static_cast<float>(nextText_ % 3) * 40;
        // The damage the run counted for it: rounded half to even, as the controller adds it.
        if (Object* o = t.object.Get())
            if (auto* text = o->GetComponent<Text>())
                text->text =
                    std::string(1, '+').append(std::to_string(static_cast<long long>(std::nearbyint(e.magnitude))));
    }
}

// Counts the label objects that are active, which OnLateFrame decides, so a label raised in
// OnFrame is counted only after that.
int ReplayPlayer::VisibleImpactTexts() const {
    int n = 0;
    for (const ImpactText& t : texts_)
        if (const Object* o = t.object.Get(); o && o->ActiveSelf()) ++n;
    return n;
}

void ReplayPlayer::UpdateInfo() {
    if (Text* info = ReplayInfoText.Get())
        info->text = Clock(time_) + " / " + Clock(DurationSeconds()) + "   " + SpeedText(Speed()) + "   " +
                     CameraName(camera_) + (paused_ ? "   PAUSED" : "");
    // A recording of zero length would divide by zero, so the slider stays at its start.
    if (Slider* slider = ReplaySlider.Get()) slider->SetValue(DurationSeconds() > 0 ? time_ / DurationSeconds() : 0);
}

}  // namespace kovra
