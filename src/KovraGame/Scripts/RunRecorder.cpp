/*
 * Turns a drive into a recording, paced by OnPhysicsStep: the first step in state GO calls
 * BeginRun, each step while recording calls Capture, and the first step outside GO is captured too
 * before EndRun writes the file. BeginRun fixes the track list, and a track number is an index
 * into both objects_ and the names given to the recording, so the two must stay parallel. Impacts
 * and blood bursts arrive through their own callbacks and are kept only while recording_active_ is
 * set.
 */
#include "KovraGame/Scripts/RunRecorder.h"

#include <algorithm>
#include <charconv>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyPathFollow.h"
#include "KovraGame/Scripts/MyReceiver.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/Spring.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "platform/effects.h"
#include "platform/physics.h"

namespace kovra {
namespace {

// Objects whose placement changes during a run: bodies, and the props that move themselves.
bool Moves(const Object& o) {
    for (Component* c : o.Components())
        if (dynamic_cast<RigidBody*>(c) || dynamic_cast<Spring*>(c) || dynamic_cast<MyReceiver*>(c) ||
            dynamic_cast<ExplosiveBarrel*>(c))
            return true;
    return false;
}

// Parents come before their children. An inactive object ends the descent, so whatever is hidden
// at launch below it gets no track from here.
void Collect(Object& o, std::vector<Object*>& out) {
    if (!o.ActiveInHierarchy()) return;
    if (Moves(o)) out.push_back(&o);
    for (Object* child : o.Children()) Collect(*child, out);
}

Object* LevelRoot(const MyLevelManager& m) {
    const Level* level = m.currentLevelObject.Get();
    return level ? &level->GetObject() : nullptr;
}

}  // namespace

void RunRecorder::OnCreated() { instance = this; }

void RunRecorder::OnFirstFrame() {
    if (MyLevelManager* m = MyLevelManager::instance) m->Impacts().Listen(ImpactCounter::RECORDING, this, this);
}

void RunRecorder::OnDestroyed() {
    // A reload in the middle of the run (or after it) still leaves the run on disk.
    if (!saved_) EndRun();
    // Another recorder may have taken the slot since, and its pointer must survive this one's end.
    if (instance == this) instance = nullptr;
}

// Climbs from the object to the root and puts each sibling index in front of the ones already
// found. An object Wheel that is child 1 of the level's child 0 gives "L/0/1 Wheel". The level is
// tried first, so an object under both roots gets an "L" path.
std::string RunRecorder::TrackPath(const Object& object, const MyLevelManager& manager) {
    const Object* roots[2] = {LevelRoot(manager), manager.CurrentTruckAndRagdoll()};
    const char* prefixes[2] = {"L", "V"};
    for (int r = 0; r < 2; ++r) {
        if (!roots[r] || !object.IsChildOf(roots[r])) continue;
        std::string indices;
        for (const Object* o = &object; o != roots[r]; o = o->Parent()) {
            const auto& siblings = o->Parent()->Children();
            auto at = std::find(siblings.begin(), siblings.end(), o) - siblings.begin();
            std::string part(1, '/');
            part += std::to_string(at);
            indices.insert(0, part);
        }
        return prefixes[r] + indices + " " + object.Name();
    }
    return {};
}

// Walks a TrackPath back down. For "L/0/1 Wheel" the space is at 5; at goes from 1 to 3 after
// reading index 0, then to 5 after reading index 1, which ends the loop.
Object* RunRecorder::ResolveTrack(const std::string& path, const MyLevelManager& manager) {
    // The first space ends the indices, which hold only digits and slashes, so the name after it
    // may contain spaces itself.
    size_t space = path.find(' ');
    if (path.empty() || space == std::string::npos) return nullptr;
    Object* o = path[0] == 'L' ? LevelRoot(manager) : path[0] == 'V' ? manager.CurrentTruckAndRagdoll() : nullptr;
    size_t at = 1;
    while (o && at < space) {
        if (path[at] != '/') return nullptr;
        size_t index = 0;
        auto [end, ec] = std::from_chars(path.data() + at + 1, path.data() + space, index);
        if (ec != std::errc{}) return nullptr;
        o = o->Child(index);
        at = static_cast<size_t>(end - path.data());
    }
    // The indices alone could lead to a different object in a changed hierarchy; the name must
    // match as well.
    return o && o->Name() == path.substr(space + 1) ? o : nullptr;
}

// Linear search; -1 means the object has no track, which the event code stores as NO_TRACK.
int RunRecorder::TrackOf(const Object& object) const {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].Get() == &object) return static_cast<int>(i);
    return -1;
}

void RunRecorder::BeginRun(MyLevelManager& manager) {
    std::vector<Object*> moving;
    if (Object* level = LevelRoot(manager)) {
        Collect(*level, moving);
        std::vector<MyPathFollow*> paths;
        level->GetComponentsInChildren<MyPathFollow>(paths);
        // A path's target may carry none of the components Moves looks for, so it is added here,
        // unless Collect or an earlier path already did.
        for (MyPathFollow* p : paths)
            if (Object* t = p->target.Get(); t && std::find(moving.begin(), moving.end(), t) == moving.end())
                moving.push_back(t);
    }
    if (Object* vehicle = manager.CurrentTruckAndRagdoll()) Collect(*vehicle, moving);
    std::vector<std::string> names;
    objects_.clear();
    for (Object* o : moving) {
        std::string path = TrackPath(*o, manager);
        // Skipping before both push_backs keeps names and objects_ parallel. Objects past
        // MAX_TRACKS are left out of the recording.
        if (path.empty() || static_cast<int>(names.size()) >= RunRecording::MAX_TRACKS) continue;
        names.push_back(std::move(path));
        objects_.push_back(o);
    }

    ReplaySetup setup;
    if (const Level* level = manager.currentLevelObject.Get()) {
        setup.levelNo = level->levelNo;
        setup.holderIndex = level->CurrentTruckAndRagdollHolderIndex();
    }
    if (Object* vehicle = manager.CurrentTruckAndRagdoll())
        if (auto* t = vehicle->GetComponentInChildren<TruckAndRagdoll>(true)) setup.vehicleNo = t->vehcileNo;
    if (const MyTruck* truck = manager.myTruck.Get()) setup.ragdollIndex = truck->activeRagdollIndex();
    recording_.Reset(setup, std::move(names), std::max(1, capacitySteps));

    // Must follow the filling of objects_, because TrackOf searches it.
    joints_.clear();
    barrels_.clear();
    for (Object* root : {LevelRoot(manager), manager.CurrentTruckAndRagdoll()}) {
        if (!root) continue;
        std::vector<Joint*> joints;
        root->GetComponentsInChildren<Joint>(joints);
        // The last value starts done, so a joint already broken at launch reports no break during
        // the run; barrels below work the same way.
        for (Joint* j : joints) joints_.push_back({j->Handle(), TrackOf(j->GetObject()), j->IsBroken()});
        std::vector<ExplosiveBarrel*> barrels;
        root->GetComponentsInChildren<ExplosiveBarrel>(barrels);
        for (ExplosiveBarrel* b : barrels) barrels_.push_back({b->Handle(), TrackOf(b->GetObject()), b->HasExploded()});
    }
    recording_active_ = true;
    // Without a path the run counts as saved from the start, so EndRun writes nothing and the
    // recording stays in memory.
    saved_ = recordPath.empty();
}

void RunRecorder::Capture() {
    uint8_t* active = nullptr;
    ReplayPose* poses = recording_.BeginStep(&active);
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (const Object* o = objects_[i].Get()) {
            poses[i] = {o->LocalPosition(), o->LocalRotation()};
            // The object's own flag goes with its local placement; a hidden parent that has a
            // track records its own flag.
            active[i] = o->ActiveSelf() ? 1 : 0;
        } else {
            active[i] = 0;  // destroyed: keeps its slot, shown as gone
        }
    }
    // Joints and barrels change state inside the step before; their events carry this step.
    for (Watched& w : joints_) {
        if (w.done) continue;
        auto* j = static_cast<Joint*>(w.component.Get());
        // A joint component that no longer exists counts as broken, and its event then carries a
        // zero position.
        if (j && !j->IsBroken()) continue;
        w.done = true;
        Vec3 at = j ? j->GetObject().Position() : Vec3{};
        recording_.AddEvent({0, ReplayEventKind::JointBreak,
                             static_cast<uint16_t>(w.track < 0 ? ReplayEvent::NO_TRACK : w.track), 0, at});
    }
    for (Watched& w : barrels_) {
        if (w.done) continue;
        auto* b = static_cast<ExplosiveBarrel*>(w.component.Get());
        // Unlike a joint, a barrel that is gone without being seen exploded gives no event.
        if (!b || !b->HasExploded()) continue;
        w.done = true;
        recording_.AddEvent({0, ReplayEventKind::Explosion,
                             static_cast<uint16_t>(w.track < 0 ? ReplayEvent::NO_TRACK : w.track), b->radius,
                             b->GetObject().Position()});
    }
}

void RunRecorder::OnPhysicsStep() {
    MyLevelManager* m = MyLevelManager::instance;
    bool go = m && m->currentState == MyLevelManager::State::GO;
    // HasRecording stays true after a run has ended, so a recorder takes one run and never
    // overwrites it with a second.
    if (go && !recording_active_ && !HasRecording()) BeginRun(*m);
    if (!recording_active_) return;
    // The last step kept is the first one after the run ended: the still figure of the result.
    Capture();
    if (!go) EndRun();
}

// Also reached from OnDestroyed and SaveIfPending, where it cuts a run short. Since saved_ starts
// true, ending before any launch writes nothing.
void RunRecorder::EndRun() {
    recording_active_ = false;
    if (saved_) return;
    // Set before the write, so a failed save is logged once and not tried again.
    saved_ = true;
    std::string error;
    if (SaveRecording(recording_, recordPath, error))
        Log::Info("RunRecorder: " + std::to_string(recording_.StepCount()) + " steps written to " + recordPath);
    else Log::Error("RunRecorder: " + error);
}

// The bone pointer is dereferenced, so an impact must carry one; a bone without a track is still
// recorded, as NO_TRACK.
void RunRecorder::OnImpact(const Impact& impact) {
    if (!recording_active_) return;
    int track = TrackOf(*impact.bone);
    recording_.AddEvent({0, ReplayEventKind::Impact, static_cast<uint16_t>(track < 0 ? ReplayEvent::NO_TRACK : track),
                         impact.impulse, impact.point});
}

void RunRecorder::OnBloodBurst(Vec3 point, float scale) {
    if (recording_active_) recording_.AddEvent({0, ReplayEventKind::BloodBurst, ReplayEvent::NO_TRACK, scale, point});
}

}  // namespace kovra
