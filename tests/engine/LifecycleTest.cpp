/*
 * Checks when the engine calls component hooks and when creation, destruction, time scaling and
 * posted work take effect. Recorder and the small hook types append entries such as "a.frame" to
 * one shared list; a test runs frames with Step, then empties the list with Take and compares it.
 * Because the list is shared, what earlier frames logged has to be taken before the part under
 * test. Frame times are chosen so that the number of 0.02 s physics steps is known.
 */
#include <algorithm>
#include <thread>

#include "Recorder.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

class Lifecycle : public WorldFixture {
protected:
    void BeforeStart() override {
        RegisterComponent<Recorder>("Recorder");
        // The list outlives a single test, so entries left by an earlier one are dropped before
        // the engine starts.
        Calls().clear();
    }
    // The label is set before the component is added, because the Recorder can already log its
    // creation while being added.
    Recorder* Make(const std::string& label, Object* parent = nullptr) {
        NextLabel() = label;
        return CreateObject(label, parent)->AddComponent<Recorder>();
    }
    // Here the label may be set after adding, since these types log only from hooks that run
    // inside a frame.
    template <class T>
    T* MakeHooked(const char* label) {
        T* c = CreateObject(label)->AddComponent<T>();
        c->label = label;
        return c;
    }
    std::vector<std::string> Take() {
        auto out = Calls();
        Calls().clear();
        return out;
    }
};

TEST_F(Lifecycle, CreatedThenFirstFrameBeforeFrameAndCreatedDuringAFrameStartsNext) {
    Make("a");
    // A frame of 0.02 s holds exactly one physics step, so "a.step" appears once.
    Step(1, 0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.created", "a.on", "a.first", "a.step", "a.frame", "a.late"}));

    // A component created inside a frame hook gets its first frame in the following frame.
    struct Spawner : Component {
        // Without this guard each later frame would spawn another "b" and spoil the counts.
        bool done = false;
        void OnFrame() override {
            if (done) return;
            done = true;
            NextLabel() = "b";
            CreateObject("b")->AddComponent<Recorder>();
        }
    };
    CreateObject("spawner")->AddComponent<Spawner>();
    Step(1, 0.02f);
    auto calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.first"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.frame"), 0);
    Step(1, 0.02f);
    calls = Take();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "b.first"), calls.end());
    EXPECT_LT(std::find(calls.begin(), calls.end(), "b.first"), std::find(calls.begin(), calls.end(), "b.frame"));
}

// Per-step and per-frame hooks go only to the types that override them (found at compile time,
// through any base in between), still in creation order across types, and a destroyed
// component leaves every hook's list.
namespace hooks {
struct DataOnly : Component {};
struct FrameOnly : Component {
    std::string label;
    void OnFrame() override { Calls().push_back(label + ".frame"); }
};
struct StepOnly : Component {
    std::string label;
    void OnPhysicsStep() override { Calls().push_back(label + ".step"); }
};
struct LateBase : Component {
    std::string label;
    void OnLateFrame() override { Calls().push_back(label + ".late"); }
};
// Overrides nothing itself; the hook it inherits from LateBase must still be found.
struct LateViaBase : LateBase {};
class HiddenFrame : public Component {
    void OnFrame() override {}  // not reachable from outside: taken as overriding
};
static_assert(HooksOf<DataOnly>() == 0);
static_assert(HooksOf<FrameOnly>() == HOOK_FRAME);
static_assert(HooksOf<StepOnly>() == HOOK_PHYSICS_STEP);
static_assert(HooksOf<LateViaBase>() == HOOK_LATE_FRAME);
// Tests just the frame bit, unlike the exact comparisons above, since the private override is
// assumed rather than seen.
static_assert(HooksOf<HiddenFrame>() & HOOK_FRAME);
static_assert(HooksOf<Recorder>() == HOOK_ALL);
}  // namespace hooks

TEST_F(Lifecycle, EachHookReachesTheTypesThatOverrideItInCreationOrder) {
    auto* a = MakeHooked<hooks::FrameOnly>("a");
    CreateObject("data")->AddComponent<hooks::DataOnly>();
    MakeHooked<hooks::StepOnly>("b");
    MakeHooked<hooks::LateViaBase>("c");
    MakeHooked<hooks::FrameOnly>("d");
    Make("e");
    Step(1, 0.02f);
    // Each phase runs through its components before the next begins, so both steps come before the
    // first frame entry. Within a phase creation order holds across types: a, d, e for frames. The
    // DataOnly component adds nothing.
    EXPECT_EQ(Take(), (std::vector<std::string>{"e.created", "e.on", "e.first", "b.step", "e.step", "a.frame",
                                                "d.frame", "e.frame", "c.late", "e.late"}));

    Destroy(&a->GetObject());
    Step(1, 0.02f);  // the destruction takes effect at this frame's end
    // Discards the frame in which a was being destroyed, so the counts below come from the next
    // one alone.
    Take();
    Step(1, 0.02f);
    std::vector<std::string> calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.frame"), 0);
    // Taking a off the list must neither skip d nor call it twice.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "d.frame"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.step"), 1);
}

TEST_F(Lifecycle, DestructionTakesEffectAtTheEndOfTheFrame) {
    Recorder* r = Make("a");
    Object* o = &r->GetObject();
    ObjectRef ref = o;
    Ref<Recorder> cref = r;
    Step();
    Take();
    struct Killer : Component {
        ObjectRef victim;
        ObjectRef seenAfterDestroy;
        void OnFrame() override {
            // Once the victim is gone the handle gives null, so later frames do nothing.
            if (Object* v = victim.Get()) {
                Destroy(v);
                seenAfterDestroy = victim;  // still reachable within this frame
            }
        }
    };
    auto* k = CreateObject("killer")->AddComponent<Killer>();
    k->victim = o;
    Step();  // killer's first frame and its OnFrame destroy the victim
    EXPECT_FALSE(ref.Get());
    EXPECT_FALSE(cref.Get());
    EXPECT_TRUE(k->seenAfterDestroy.index == ref.index);
    auto calls = Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "a.destroyed"), calls.end());
    // A new object reusing the slot does not revive the stale handle.
    CreateObject("reuse");
    EXPECT_FALSE(ref.Get());
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsItsObject) {
    Recorder* r = Make("a");
    Object* o = &r->GetObject();
    auto* other = o->AddComponent<Recorder>();
    Ref<Recorder> ref = r;
    Step();
    Take();
    Destroy(r);
    EXPECT_EQ(ref.Get(), r);  // still there until the end of the frame
    Step();
    EXPECT_FALSE(ref.Get());
    EXPECT_EQ(o->Components().size(), 1u);
    EXPECT_EQ(o->GetComponent<Recorder>(), other);
    auto calls = Take();
    // Both components log under "a", so a count of 1 shows that just one of them was destroyed.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.destroyed"), 1);
    // A count of 2 would mean that r still got its frame hook after being marked for destruction.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.frame"), 1);  // the other one goes on
}

TEST_F(Lifecycle, InactiveObjectsGetNoHooksAndActivationCreatesLate) {
    Object* parent = CreateObject("parent");
    parent->SetActive(false);
    Object* child = CreateObject("child", parent);
    NextLabel() = "c";
    // The parent is inactive, so even the created hook waits until the parent is switched on.
    child->AddComponent<Recorder>();
    Step(3, 0.02f);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
    Step(1, 0.02f);
    auto calls = Take();
    ASSERT_GE(calls.size(), 3u);
    // Index 2, because "c.created" and "c.on" come first.
    EXPECT_EQ(calls[2], "c.first");
    parent->SetActive(false);
    // No frame runs in between: the off hook is called during SetActive itself.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.off"}));
}

TEST_F(Lifecycle, TimeScaleZeroStopsClockAndPhysicsButNotFrames) {
    Make("a");
    Step(6);  // 0.1 s: 5 steps
    auto calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.step"), 5);
    float before = Time::Now();
    Time::SetTimeScale(0);
    Step(30);
    calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.step"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.frame"), 30);
    EXPECT_EQ(Time::Now(), before);
    Time::SetTimeScale(1);
    // 0.05 s holds two steps of 0.02 s and leaves 0.01 s for later frames.
    Step(3);  // 0.05 s: two steps, a remainder carried
    calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.step"), 2);
}

TEST_F(Lifecycle, FrameTimeIsCappedAndCatchUpIsBounded) {
    Make("a");
    Step(1, 5.0f);  // a stall: capped at 1/3 s, so at most 16 steps
    auto calls = Take();
    // One third of a second divided by 0.02 is 16.67, so 16 whole steps fit; the uncapped 5 s
    // would ask for 250.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.step"), 16);
    // The clock advances by the capped time too, not by the 5 s passed in.
    EXPECT_NEAR(Time::Now(), 1.0f / 3.0f, 1e-5);
}

TEST_F(Lifecycle, MainThreadQueueDrainsAtTheStartOfTheNextFrame) {
    int ran = 0;
    std::thread worker([&] { MainThread::Post([&] { ++ran; }); });
    // Joining first makes sure the work has been posted, so the 0 below shows that it was queued
    // and not run on the worker.
    worker.join();
    EXPECT_EQ(ran, 0);
    Step();
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace kovra::test
