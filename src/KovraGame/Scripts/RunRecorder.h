// Records the run for the replay: from the launch on, at every physics step, the local placement
// of the rider's bones, the vehicle and every moving prop, into a ring sized once at the launch,
// plus the run's events (impacts, joint breaks, explosions, blood bursts). It only reads the run:
// nothing it does changes what the run plays. One per level scene, before the controller so that
// it sees each step first. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "KovraGame/Scripts/ImpactCounter.h"
#include "platform/engine.h"
#include "platform/replay.h"

namespace kovra {

class ExplosiveBarrel;
class Joint;
class MyLevelManager;

class RunRecorder : public Component, public ImpactListener {
public:
    static inline RunRecorder* instance = nullptr;
    // Set by the program for `--record FILE`: each run is written there when it ends.
    static inline std::string recordPath;

    int capacitySteps = RunRecording::DEFAULT_CAPACITY_STEPS;

    const RunRecording& Recording() const { return recording_; }
    bool HasRecording() const { return recording_.StepCount() > 0; }
    bool IsRecording() const { return recording_active_; }
    // Writes the run to recordPath now if it has not been written yet (the program is ending).
    void SaveIfPending() {
        if (!saved_) EndRun();
    }

    // Events the actors report as they happen (impacts through the controller's impact counter).
    void OnImpact(const Impact& impact) override;
    void OnBloodBurst(Vec3 point, float scale);

    // The path of `object` below the level ("L/...") or the vehicle ("V/...") instance, by child
    // indices, then a space and its name; empty when it is under neither.
    static std::string TrackPath(const Object& object, const MyLevelManager& manager);
    // The object a path names in the current level and vehicle, or nullptr.
    static Object* ResolveTrack(const std::string& path, const MyLevelManager& manager);

    void VisitFields(FieldVisitor& v) override { v.Field("capacitySteps", capacitySteps); }
    void OnCreated() override;
    void OnFirstFrame() override;  // listens to the controller's impacts
    void OnPhysicsStep() override;
    void OnDestroyed() override;

private:
    void BeginRun(MyLevelManager& manager);
    void Capture();
    void EndRun();
    int TrackOf(const Object& object) const;

    RunRecording recording_;
    bool recording_active_ = false;
    bool saved_ = true;
    std::vector<ObjectRef> objects_;  // one per track
    struct Watched {
        ComponentHandle component;
        int track = -1;
        bool done = false;
    };
    std::vector<Watched> joints_;
    std::vector<Watched> barrels_;
};

}  // namespace kovra
