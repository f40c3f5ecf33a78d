// The frame loop and the engine-wide free functions of platform/runtime.h. Frame order:
// queue, input and UI dispatch, first-frame hooks, fixed steps, per-frame hooks, sequences,
// late hooks, render, end of frame (destruction, then a requested scene load).
#include "engine/EngineCore.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>

#include "engine/EngineState.h"
#include "engine/Services.h"
#include "engine/services/PreferenceStorage.h"
#include "platform/debug.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/runtime.h"

namespace kovra {

namespace {
// Moves one engine forward a frame at a time and lets the global functions reach whichever engine
// is current. The constructor publishes itself through g_current, and the free functions find the
// EngineState through it. Backends sit beside it in file-level pointers that are tested for null,
// so a frame can run without physics or a window. Destruction and scene loads asked for during a
// frame wait for its end. New objects are cloned first, then placed, and only then activated.
EngineCore* g_current = nullptr;
std::unique_ptr<PhysicsSystem> g_physics;
std::unique_ptr<AudioSystem> g_audio;
std::unique_ptr<Frontend> g_frontend;
std::unique_ptr<VideoSystem> g_video;
const auto g_startWall = std::chrono::steady_clock::now();
std::atomic<int> g_networkWaits{0};  // NetworkWait holds outstanding
constexpr float FIXED_STEP = 0.02f;
constexpr float MAX_FRAME_SECONDS = 1.0f / 3.0f;
}  // namespace

EngineState* EngineState::CurrentOrNull() { return g_current ? &g_current->State() : nullptr; }
EngineState& EngineState::Current() {
    assert(g_current && "no engine is running");
    return g_current->State();
}

EngineCore::EngineCore(const EngineConfig& config) : config_(config), state_(std::make_unique<EngineState>()) {
    assert(!g_current && "only one engine at a time");
    KOVRA_ASSERT(config.maxStepsPerFrame > 0, "EngineConfig::maxStepsPerFrame must be 1 or more");
    Debug::SetMainThread();
    g_current = this;
    state_->core = this;
    state_->config = config;
    state_->screenWidth = config.screenWidth;
    state_->screenHeight = config.screenHeight;
    Content::SetRoot(config.contentRoot);
    std::string folder = config.dataFolder.empty() ? Services::DefaultDataFolder() : config.dataFolder;
    state_->config.dataFolder = folder;
    config_.dataFolder = folder;
    Services::Start(folder, config.seed, config.headless);
}

// g_current stays set until the last line, because OnDestroyed hooks and the engine functions they
// call look the state up through it. Scene objects go first, then sequence frames, then the
// template prototypes, which need a second flush.
EngineCore::~EngineCore() {
    EngineState& s = *state_;
    if (g_physics) g_physics->BeforeSceneLoad();
    // Destroy everything through the normal path so OnDestroyed hooks run.
    std::vector<Object*> roots = s.roots;
    for (Object* o : roots) s.MarkDestroyed(o);
    s.FlushDestroyed();
    for (auto& e : s.sequences) e.handle.destroy();
    s.sequences.clear();
    for (auto& [path, t] : s.templates)
        if (t->container) s.MarkDestroyed(t->container);
    s.FlushDestroyed();
    Services::Stop();
    g_current = nullptr;
}

EngineCore* EngineCore::Current() { return g_current; }

void EngineCore::SetPointer(const PointerState& pointer) { state_->pointer = pointer; }
void EngineCore::SetScreenSize(int width, int height) {
    state_->screenWidth = std::max(1, width);
    state_->screenHeight = std::max(1, height);
}
void EngineCore::SetReservedEdges(int top, int bottom) {
    state_->reservedTop = std::max(0, top);
    state_->reservedBottom = std::max(0, bottom);
}
// Repeating a capture with the same root changes nothing, so a press that began inside that root
// is not wiped. A new capture clears pressedWidget, which stops an earlier press from ending as a
// click.
void EngineCore::CapturePointer(Object* root) {
    if (state_->pointerCaptured && state_->captureRoot.Get() == root) return;
    state_->pointerCaptured = true;
    state_->captureRoot = root;
    state_->pressedWidget = {};
}
void EngineCore::ReleasePointer() {
    state_->pointerCaptured = false;
    state_->captureRoot = {};
}
void EngineCore::SetSafeAreaInsets(int left, int top, int right, int bottom) {
    state_->safeLeft = std::max(0, left);
    state_->safeTop = std::max(0, top);
    state_->safeRight = std::max(0, right);
    state_->safeBottom = std::max(0, bottom);
}

namespace {
// Only the swap happens under the lock. The work runs unlocked because it may call
// MainThread::Post, which takes the same non-recursive mutex and would deadlock; whatever it posts
// lands in queue and runs next frame.
void DrainQueue(EngineState& s) {
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        s.draining.swap(s.queue);
    }
    for (auto& work : s.draining) work();
    s.draining.clear();
}

void RunFirstFrames(EngineState& s) {
    if (s.firstFrame.empty()) return;
    // Components created during this step wait for the next frame. The two lists trade their
    // storage each frame, so components waiting while inactive cost no allocation.
    std::vector<Component*>& batch = s.firstFrameBatch;
    batch.swap(s.firstFrame);
    for (size_t i = 0; i < batch.size(); ++i) {
        Component* c = batch[i];
        if (!c) continue;
        uint32_t& flags = EngineState::Flags(*c);
        if (flags & COMPONENT_DESTROYED) continue;
        if (!c->IsLive()) {
            s.firstFrame.push_back(c);  // inactive: its first frame comes when it is active again
            continue;
        }
        flags &= ~COMPONENT_QUEUED_FIRST;
        // The flag is set before the hook, and this step precedes the fixed, per-frame and late
        // hooks, so a component that stays active gets OnFirstFrame and its first OnFrame in the
        // same frame.
        flags |= COMPONENT_FIRST_FRAME;
        c->OnFirstFrame();
    }
    batch.clear();
}

// Calls a hook on every live component of the hook's list that has had its first frame. The list
// may grow while we walk it (new components are appended and skipped: they have not had their
// first frame).
template <class Fn>
void ForEachStarted(EngineState& s, HookList hook, Fn&& fn) {
    const std::vector<Component*>& list = s.hooked[hook];
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if ((EngineState::Flags(*c) & (COMPONENT_FIRST_FRAME | COMPONENT_DESTROYED)) != COMPONENT_FIRST_FRAME) continue;
        if (!c->IsLive()) continue;
        fn(c);
    }
}

void PerformSceneLoad(EngineState& s);
}  // namespace

void EngineCore::Frame(float frameSeconds) {
    KOVRA_ASSERT_MAIN_THREAD();
    KOVRA_ASSERT(frameSeconds >= 0 && std::isfinite(frameSeconds),
                 "EngineCore::Frame: the frame time must be a finite number of seconds, 0 or more");
    EngineState& s = *state_;
    // A stall of 2 s counts as 1/3 s. At time scale 0.5 that gives a deltaTime of about 0.167 s,
    // so an empty accumulator yields 8 fixed steps and carries about 0.007 s over to the next
    // frame.
    float unscaled = std::clamp(frameSeconds, 0.0f, MAX_FRAME_SECONDS);
    s.unscaledDeltaTime = unscaled;
    s.deltaTime = unscaled * s.timeScale;
    s.clock += s.deltaTime;
    ++s.frame;

    // 1. Work handed back by other threads.
    DrainQueue(s);

    // 2. Input and UI pointer dispatch.
    if (g_frontend) {
        if (!g_frontend->PollEvents(s.pointer)) quit_ = true;
        SetScreenSize(g_frontend->Width(), g_frontend->Height());
        s.backPressed = g_frontend->EscapePressed();
        // A game in the background may be ended without another frame.
        if (g_frontend->WentToBackground()) PreferenceStorage::SyncSoon();
    } else {
        s.backPressed = false;
    }
    // Edges come from comparing held with last frame's value, so pointerHeldPrev is updated last.
    // Held values of no, yes, yes, no give a press on the second frame and a release on the
    // fourth.
    s.pointerWentDown = s.pointer.held && !s.pointerHeldPrev;
    s.pointerReleased = !s.pointer.held && s.pointerHeldPrev;
    s.pointerHeldPrev = s.pointer.held;
    s.DispatchPointer();

    // 3. First-frame hooks.
    RunFirstFrames(s);

    // 4. Fixed steps.
    s.accumulator += s.deltaTime;
    int steps = 0;
    // The 1e-7 absorbs rounding, so a sum that falls just short of 0.02 still gets its step. The
    // accumulator can then end slightly below zero, which the clamp after the loop undoes.
    while (s.accumulator + 1e-7 >= FIXED_STEP && steps < config_.maxStepsPerFrame) {
        ForEachStarted(s, HOOKS_PHYSICS_STEP, [](Component* c) { c->OnPhysicsStep(); });
        if (g_physics) g_physics->FixedStep(FIXED_STEP);
        s.accumulator -= FIXED_STEP;
        ++steps;
    }
    // At time scale 2 a 1/3 s frame adds about 0.667 s, but the default 16 steps use up only 0.32
    // s. Throwing the other 0.347 s away keeps slow frames from piling up ever more steps.
    if (steps == config_.maxStepsPerFrame && s.accumulator >= FIXED_STEP) s.accumulator = 0;  // drop the backlog
    if (s.accumulator < 0) s.accumulator = 0;

    // 5. Per-frame hooks.
    ForEachStarted(s, HOOKS_FRAME, [](Component* c) { c->OnFrame(); });

    // 6. Timed sequences.
    s.ResumeSequences();

    // 7. Late hooks.
    ForEachStarted(s, HOOKS_LATE_FRAME, [](Component* c) { c->OnLateFrame(); });

    // 8. Render.
    if (g_frontend) g_frontend->Render();

    // 9. End of frame.
    s.FlushDestroyed();
    if (g_physics) g_physics->AfterDestroy();
    if (s.sceneRequested) PerformSceneLoad(s);
}

namespace {
bool InstantiateScene(EngineState& s, const std::string& name) {
    TemplateData* t = s.LoadTemplate("scenes/" + name + ".json");
    if (!t || !t->container) return false;
    // A scene file's root object is a container; its children become the scene's roots.
    std::vector<Object*> protoRoots = t->container->Children();
    // Set before the objects are activated, so creation hooks that ask Scenes::ActiveName get the
    // new scene.
    s.activeScene = name;
    std::vector<Object*> made = s.CloneForest(protoRoots, nullptr, false);
    // An activation hook may destroy a later root, so the loop holds references that go stale
    // rather than raw pointers.
    std::vector<ObjectRef> refs(made.begin(), made.end());
    for (ObjectRef& r : refs)
        if (Object* o = r.Get()) s.RefreshActive(o);
    return true;
}

void PerformSceneLoad(EngineState& s) {
    // Cleared first, and the name copied, so a Scenes::Load made by a hook during this load
    // survives and is served at the end of the next frame.
    s.sceneRequested = false;
    std::string name = s.requestedScene;
    // Checked before anything is destroyed: a scene that cannot be read leaves the current one in
    // place.
    if (!s.LoadTemplate("scenes/" + name + ".json")) {
        Log::Error("scene \"" + name + "\" cannot be loaded; staying in \"" + s.activeScene + "\"");
        return;
    }
    if (g_physics) g_physics->BeforeSceneLoad();
    std::vector<Object*> roots = s.roots;
    for (Object* o : roots)
        if (!o->IsPersistent()) s.MarkDestroyed(o);
    s.FlushDestroyed();
    if (g_physics) g_physics->AfterDestroy();
    InstantiateScene(s, name);
}
}  // namespace

bool EngineCore::LoadSceneNow(const std::string& name) {
    EngineState& s = *state_;
    s.requestedScene = name;
    if (!s.LoadTemplate("scenes/" + name + ".json")) {
        Log::Error("scene \"" + name + "\" cannot be loaded");
        return false;
    }
    PerformSceneLoad(s);
    return true;
}

// ---- runtime.h ----

namespace Time {
// The clock is a double; as a float it gets coarser with time. From 131072 s on, neighbouring
// values lie 1/64 s apart, about one 60 Hz frame, so timing in long sessions needs NowPrecise.
float Now() { return static_cast<float>(EngineState::Current().clock); }
double NowPrecise() { return EngineState::Current().clock; }
float DeltaTime() { return EngineState::Current().deltaTime; }
float UnscaledDeltaTime() { return EngineState::Current().unscaledDeltaTime; }
float FixedDeltaTime() { return FIXED_STEP; }
float TimeScale() { return EngineState::Current().timeScale; }
// Negative and NaN scales both become 0, as std::max returns its first argument when the
// comparison is false. deltaTime is worked out at the start of Frame, so a new scale counts from
// the next frame.
void SetTimeScale(float scale) { EngineState::Current().timeScale = std::max(0.0f, scale); }
int64_t FrameCount() { return EngineState::Current().frame; }
void SetTargetFrameRate(int fps) { EngineState::Current().targetFrameRate = fps; }
int TargetFrameRate() { return EngineState::Current().targetFrameRate; }
double RealSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_startWall).count(); }
}  // namespace Time

namespace NetworkWait {
// The pointer holds nothing; its deleter does the work. shared_ptr calls a custom deleter even for
// a null pointer once the last copy is gone, so one Hold copied three times still counts as 1.
std::shared_ptr<void> Hold() {
    g_networkWaits.fetch_add(1);
    return std::shared_ptr<void>(nullptr, [](void*) { g_networkWaits.fetch_sub(1); });
}
bool Active() { return g_networkWaits.load() > 0; }
}  // namespace NetworkWait

namespace Scenes {
// Only notes the request. The calling hook and the remainder of the frame still see the old scene,
// and with several calls in one frame the last name wins.
void Load(const std::string& name) {
    KOVRA_ASSERT_MAIN_THREAD();
    EngineState& s = EngineState::Current();
    s.requestedScene = name;
    s.sceneRequested = true;
}
const std::string& ActiveName() { return EngineState::Current().activeScene; }
}  // namespace Scenes

Object* CreateObject(const std::string& name, Object* parent) {
    KOVRA_ASSERT_MAIN_THREAD();
    EngineState& s = EngineState::Current();
    Object* o = s.NewObject(name, false);
    if (parent) {
        o->SetParent(parent, false);
    } else {
        s.AttachRoot(o);
        s.RefreshActive(o);
    }
    return o;
}

namespace {
// A scene copy of the template's root under `parent`, its creation hooks still to come (the
// caller places it, then RefreshActive runs them); nullptr with an error line when the template
// cannot be read.
Object* CloneTemplateRoot(EngineState& s, const TemplateRef& templ, Object* parent, const Object** root) {
    KOVRA_ASSERT_MAIN_THREAD();
    TemplateData* t = s.LoadTemplate(templ.path);
    if (!t || !t->root) {
        Log::Error("cannot instantiate template \"" + templ.path + "\"");
        return nullptr;
    }
    *root = t->root;
    return s.CloneTree(t->root, parent, false);
}
}  // namespace

// For a template authored at (1,0,0) and an unrotated, unscaled parent at (10,0,0), the clone ends
// up at world x 11 without keepWorld and at x 1 with it. RefreshActive comes last so that creation
// hooks see the final placement.
Object* Instantiate(const TemplateRef& templ, Object* parent, bool keepWorld) {
    EngineState& s = EngineState::Current();
    const Object* root = nullptr;
    Object* o = CloneTemplateRoot(s, templ, parent, &root);
    if (!o) return nullptr;
    // The authored root placement is a world placement: re-express it under the parent.
    if (parent && keepWorld) o->SetPositionAndRotation(root->LocalPosition(), root->LocalRotation());
    s.RefreshActive(o);
    return o;
}

Object* Instantiate(const TemplateRef& templ, Vec3 position, Quat rotation, Object* parent) {
    EngineState& s = EngineState::Current();
    const Object* root = nullptr;
    Object* o = CloneTemplateRoot(s, templ, parent, &root);
    if (!o) return nullptr;
    o->SetPositionAndRotation(position, rotation);
    s.RefreshActive(o);
    return o;
}

void Destroy(Object* object) {
    KOVRA_ASSERT_MAIN_THREAD();
    if (!object) return;
    EngineState::Current().MarkDestroyed(object);
}

void Destroy(Component* component) {
    KOVRA_ASSERT_MAIN_THREAD();
    if (!component) return;
    EngineState::Current().MarkComponentDestroyed(component);
}

namespace {
// Goes depth first, parent before children, and by name alone, so inactive objects are found too.
// A match deep under the first root beats the second root itself.
Object* FindIn(Object* o, const std::string& name) {
    if (o->Name() == name) return o;
    for (Object* c : o->Children())
        if (Object* f = FindIn(c, name)) return f;
    return nullptr;
}
}  // namespace

Object* FindObject(const std::string& name) {
    for (Object* r : EngineState::Current().roots)
        if (Object* f = FindIn(r, name)) return f;
    return nullptr;
}

// The live list is in creation order, so the oldest accepted component wins. Unlike FindObject,
// this passes over inactive ones.
Component* FindFirstOfType(bool (*accepts)(const Component*)) {
    for (Component* c : EngineState::Current().live)
        if (c && c->IsLive() && accepts(c)) return c;
    return nullptr;
}

const std::vector<Object*>& RootObjects() { return EngineState::Current().roots; }
uint64_t TreeVersion() { return EngineState::Current().treeVersion; }

namespace App {
void Quit() { EngineState::Current().core->RequestQuit(); }
}  // namespace App

namespace Screen {
int Width() { return EngineState::Current().screenWidth; }
int Height() { return EngineState::Current().screenHeight; }
bool IsPortrait() { return EngineState::Current().screenHeight > EngineState::Current().screenWidth; }
// On a 720 by 1280 screen with a top inset of 60, a bottom inset of 30 and a bottom banner of 100,
// the area starts at (0, 100), as y counts up from the bottom edge, and measures 720 by 1120.
Rect SafeArea() {
    const EngineState& s = EngineState::Current();
    // Insets larger than the screen leave an empty area at the middle rather than a negative one.
    const int top = std::max(s.safeTop, s.reservedTop), bottom = std::max(s.safeBottom, s.reservedBottom);
    const float w = static_cast<float>(std::max(0, s.screenWidth - s.safeLeft - s.safeRight));
    const float h = static_cast<float>(std::max(0, s.screenHeight - top - bottom));
    return {static_cast<float>(std::min(s.safeLeft, s.screenWidth)),
            static_cast<float>(std::min(bottom, s.screenHeight)), w, h};
}
}  // namespace Screen

namespace MainThread {
// DrainQueue runs the work at the start of a frame. With no current engine it is dropped without
// being called.
void Post(std::function<void()> work) {
    KOVRA_ASSERT(work, "MainThread::Post: no work given");
    EngineState* s = EngineState::CurrentOrNull();
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->queueMutex);
    s->queue.push_back(std::move(work));
}
}  // namespace MainThread

namespace Input {
Vec2 PointerPosition() { return EngineState::Current().pointer.position; }
// Capture hides the press, hold, release and wheel, but PointerPosition and BackPressed still
// report their real values.
bool PointerWentDown() { return !EngineState::Current().pointerCaptured && EngineState::Current().pointerWentDown; }
bool PointerHeld() { return !EngineState::Current().pointerCaptured && EngineState::Current().pointer.held; }
bool PointerReleased() { return !EngineState::Current().pointerCaptured && EngineState::Current().pointerReleased; }
bool BackPressed() { return EngineState::Current().backPressed; }
void ConsumeBack() { EngineState::Current().backPressed = false; }
float WheelDelta() { return EngineState::Current().pointerCaptured ? 0.0f : EngineState::Current().pointer.wheel; }
}  // namespace Input

// ---- backend.h ----

namespace Backends {
// The old backend is destroyed on replacement, so a pointer from Physics() must not be kept across
// this call. Passing null removes it, and Frame then skips the physics calls.
void SetPhysics(std::unique_ptr<PhysicsSystem> physics) {
    KOVRA_ASSERT_MAIN_THREAD();
    g_physics = std::move(physics);
}
void SetAudio(std::unique_ptr<AudioSystem> audio) {
    KOVRA_ASSERT_MAIN_THREAD();
    g_audio = std::move(audio);
}
void SetFrontend(std::unique_ptr<Frontend> frontend) {
    KOVRA_ASSERT_MAIN_THREAD();
    g_frontend = std::move(frontend);
}
PhysicsSystem* Physics() { return g_physics.get(); }
AudioSystem* Audio() { return g_audio.get(); }
Frontend* FrontendOrNull() { return g_frontend.get(); }
void ReserveScreenEdges(int top, int bottom) {
    KOVRA_ASSERT_MAIN_THREAD();
    if (g_current) g_current->SetReservedEdges(top, bottom);
}
void CapturePointer(Object* root) {
    if (g_current) g_current->CapturePointer(root);
}
void ReleasePointer() {
    if (g_current) g_current->ReleasePointer();
}
void SetVideo(std::unique_ptr<VideoSystem> video) {
    KOVRA_ASSERT_MAIN_THREAD();
    g_video = std::move(video);
}
VideoSystem* Video() { return g_video.get(); }
// Ids count up from 1 in a static shared by successive engines, so a new engine does not reuse old
// ids, and 0 is not given out unless the counter wraps.
TextureId NewTextureId() {
    static uint32_t next = 1;
    return TextureId{next++};
}
}  // namespace Backends

namespace Dispatch {
// Reads size() on each pass because a hook may add components to the object. Unlike ForEachStarted
// it tests only IsLive, not the first-frame flag, so a contact can reach a component before its
// OnFirstFrame.
void ContactBegin(Object& object, const Collision& collision) {
    const auto& comps = object.Components();
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i]->IsLive()) comps[i]->OnContactBegin(collision);
}
void TriggerEnter(Object& object, Collider& other) {
    const auto& comps = object.Components();
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i]->IsLive()) comps[i]->OnTriggerEnter(other);
}
}  // namespace Dispatch

}  // namespace kovra
