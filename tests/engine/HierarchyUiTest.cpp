/*
 * Checks object transforms and the screen UI built on top of them. The hierarchy tests compare
 * world placement with hand-computed values, or with a freshly built copy of the same parent
 * chain. The UI tests build widgets under one canvas through UiFixture, feed it pointer states,
 * and look at screen rectangles, hit tests and recorded handler calls. Pointer input takes effect
 * only when a frame runs, so Press and Release each set the state and then step once.
 */
#include <cstring>
#include <vector>

#include "Recorder.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

using Hierarchy = WorldFixture;

// Compares by distance, with a tolerance for rounding in the rotation maths. The kept-pose test
// needs bit equality and uses its own comparison.
bool Near(Vec3 a, Vec3 b) { return (a - b).Magnitude() < 1e-4f; }

TEST_F(Hierarchy, ReparentingKeepsWorldPlacementOrLocalValues) {
    Object* parent = CreateObject("parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quat::Euler({0, 90, 0}));
    parent->SetLocalScale({2, 2, 2});
    Object* child = CreateObject("child");
    child->SetLocalPosition({0, 0, 1});

    // Passing true keeps the world position, so the child's local values are recomputed to undo
    // the parent's move, turn and scale.
    child->SetParent(parent, true);
    EXPECT_TRUE(Near(child->Position(), {0, 0, 1}));
    // +90 about Y turns +Z toward +X: the parent's forward is world +X.
    EXPECT_TRUE(Near(parent->Forward(), {1, 0, 0}));

    Object* other = CreateObject("other");
    other->SetLocalPosition({0, 0, 1});
    other->SetParent(parent, false);
    // The local (0, 0, 1) is kept: scaled by 2 it is (0, 0, 2), turned by the parent it is (2, 0,
    // 0), and moved by (10, 0, 0) it ends at (12, 0, 0).
    EXPECT_TRUE(Near(other->Position(), {12, 0, 0}));
    EXPECT_TRUE(Near(parent->InverseTransformPoint(other->Position()), {0, 0, 1}));

    // Cycles are refused.
    parent->SetParent(other);
    EXPECT_EQ(parent->Parent(), nullptr);
    EXPECT_TRUE(LogContains("cannot be parented under its own child"));
}

// World poses are kept between reads: after any change on the way up, a read must give what a
// chain built afresh with the same local values gives, to the bit.
TEST_F(Hierarchy, AKeptWorldPoseFollowsEveryChangeAboveIt) {
    // Has a position and rotation of its own, so moving the middle under it with local values kept
    // really changes the leaf's world pose.
    Object* elsewhere = CreateObject("elsewhere");
    elsewhere->SetLocalPosition({-4, 2, 9});
    elsewhere->SetLocalRotation(Quat::Euler({0, 0, 30}));
    Object* root = CreateObject("root");
    Object* middle = CreateObject("middle", root);
    Object* leaf = CreateObject("leaf", middle);
    root->SetLocalPosition({10, 1, -3});
    root->SetLocalRotation(Quat::Euler({0, 37, 0}));
    middle->SetLocalPosition({0.3f, 2, 0.7f});
    middle->SetLocalScale({1.5f, 0.5f, 2});
    leaf->SetLocalPosition({1, 0.25f, -2});
    leaf->SetLocalRotation(Quat::Euler({12, 0, 5}));

    // Compares bytes, not values, so a last-bit rounding difference or a zero of the other sign
    // also counts as a change.
    auto same = [](Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto check = [&](const char* change) {
        // The twin: the same chain's local values on new objects, whose poses were never kept.
        Object* twin = nullptr;
        std::vector<const Object*> chain;
        // Walks up from the leaf and inserts at the front, giving root-first order: each twin's
        // parent then exists before the twin does. It follows the parents as they are now, so
        // after re-parenting the chain may start at elsewhere or at the middle.
        for (const Object* o = leaf; o; o = o->Parent()) chain.insert(chain.begin(), o);
        for (const Object* o : chain) {
            twin = CreateObject("twin", twin);
            twin->SetLocalPosition(o->LocalPosition());
            // The result is compared bit for bit, so the rotation has to be copied without any
            // rounding on the way.
            twin->SetLocalRotationExact(o->LocalRotation());
            twin->SetLocalScale(o->LocalScale());
        }
        Vec3 p, s, tp, ts;
        Quat q, tq;
        leaf->GetWorldPose(p, q, &s);
        twin->GetWorldPose(tp, tq, &ts);
        EXPECT_TRUE(same(p, tp) && same(s, ts) && std::memcmp(&q, &tq, sizeof q) == 0) << "after " << change;
        // Position and TransformPoint are separate ways to read the pose, so they are held against
        // the twin as well.
        EXPECT_TRUE(same(leaf->Position(), tp) &&
                    same(leaf->TransformPoint({1, 2, 3}), twin->TransformPoint({1, 2, 3})))
            << "after " << change;
    };
    // The cases run in order on the same objects and their changes add up: the middle goes under
    // elsewhere, then back to the root, then becomes a root itself. Reordering them changes what
    // each one tests.
    struct Case {
        const char* change;
        void (*apply)(Object* root, Object* middle, Object* leaf, Object* elsewhere);
    } cases[] = {
        {"nothing", [](Object*, Object*, Object*, Object*) {}},
        {"the root moved",
         [](Object* r, Object*, Object*, Object*) {
             r->SetLocalPosition({11, 1, -3});
         }},
        {"the root turned",
         [](Object* r, Object*, Object*, Object*) {
             r->SetRotation(Quat::Euler({0, 80, 10}));
         }},
        {"the middle scaled",
         [](Object*, Object* m, Object*, Object*) {
             m->SetLocalScale({2, 2, 0.5f});
         }},
        {"the middle placed in the world",
         [](Object*, Object* m, Object*, Object*) {
             // Sets a world position under a turned and moved root, so the local position has to
             // be derived from the root's current pose.
             m->SetPosition({3, 3, 3});
         }},
        {"the middle's rotation put back",
         [](Object*, Object* m, Object*, Object*) {
             m->SetLocalRotationExact(Quat::Euler({90, 0, 0}));
         }},
        {"the leaf moved",
         [](Object*, Object*, Object* l, Object*) {
             l->SetLocalPosition({0, 0, 1});
         }},
        {"the middle re-parented", [](Object*, Object* m, Object*, Object* e) { m->SetParent(e, false); }},
        {"the middle re-parented, world kept", [](Object* r, Object* m, Object*, Object*) { m->SetParent(r); }},
        {"the middle made a root", [](Object*, Object* m, Object*, Object*) { m->SetParent(nullptr); }},
    };
    for (const Case& c : cases) {
        (void)leaf->Position();  // keep the pose from before the change
        c.apply(root, middle, leaf, elsewhere);
        check(c.change);
    }
}

// Several angle triples describe the same rotation, so ToEuler has to pick the one given here: 170
// about Y must not come back as -190.
TEST_F(Hierarchy, EulerAnglesRoundTrip) {
    for (Vec3 e : {Vec3{0, 0, 0}, Vec3{30, 0, 0}, Vec3{0, 45, 0}, Vec3{10, 20, 30}, Vec3{-40, 170, -60}}) {
        Vec3 back = Quat::Euler(e).ToEuler();
        EXPECT_TRUE(Near(back, e)) << e.x << "," << e.y << "," << e.z << " -> " << back.x << "," << back.y << ","
                                   << back.z;
    }
}

class UiFixture : public WorldFixture {
protected:
    void BeforeStart() override { RegisterComponent<Recorder>("Recorder"); }
    Object* canvas = nullptr;
    // Position and size are in canvas units relative to the anchors. Equal anchors pin the widget
    // to a point; anchors that differ stretch it with its parent.
    Object* Widget(const std::string& name, Object* parent, Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size) {
        Object* o = CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = aMin;
        rt->anchorMax = aMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        o->AddComponent<Image>();
        return o;
    }
    void SetUp() override {
        WorldFixture::SetUp();
        canvas = CreateObject("canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }
    void Press(Vec2 at) {
        engine->SetPointer({at, true});
        Step();
    }
    void Release(Vec2 at) {
        engine->SetPointer({at, false});
        Step();
    }
};

TEST_F(UiFixture, AnchorsScaleWithTheScreen) {
    Object* corner = Widget("corner", canvas, {1, 1}, {1, 1}, {-60, -60}, {100, 100});
    Object* stretch = Widget("bar", canvas, {0, 0}, {1, 0}, {0, 20}, {0, 40});
    struct Case {
        int w, h;
        Rect corner, bar;
    };
    // At 1280 wide the corner's left edge is 1280 - 60 - 50 = 1170, since the position marks the
    // widget's centre. Doubling the screen doubles offsets and sizes too: 2560 - 120 - 100 = 2340.
    for (Case c : {Case{1280, 720, {1170, 610, 100, 100}, {0, 0, 1280, 40}},
                   Case{2560, 1440, {2340, 1220, 200, 200}, {0, 0, 2560, 80}}}) {
        engine->SetScreenSize(c.w, c.h);
        Rect r = corner->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_NEAR(r.x, c.corner.x, 1e-3);
        EXPECT_NEAR(r.y, c.corner.y, 1e-3);
        EXPECT_NEAR(r.width, c.corner.width, 1e-3);
        Rect b = stretch->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_NEAR(b.width, c.bar.width, 1e-3);
        EXPECT_NEAR(b.height, c.bar.height, 1e-3);
        EXPECT_NEAR(b.y, c.bar.y, 1e-3);
    }
}

TEST_F(UiFixture, AClickIsAPressAndReleaseOverTheSameButton) {
    Object* target = CreateObject("target");
    NextLabel() = "t";
    target->AddComponent<Recorder>();
    // On a 1280x720 screen this covers x 540 to 740 and y 310 to 410, so both (640, 360) and (650,
    // 370) lie on it.
    Object* button = Widget("Go", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    button->AddComponent<Button>()->onClick.push_back({target, "Poke"});
    Object* other = Widget("Other", canvas, {0, 0}, {0, 0}, {100, 100}, {100, 100});
    Step();
    Calls().clear();

    Press({640, 360});
    Release({650, 370});
    // Counts one entry instead of comparing the whole list, because the Recorder also logs its
    // frame hooks. The list is not cleared between the clicks below, so a count that stays at 1
    // means no further click.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "t.poke"), 1);

    Press({640, 360});
    Release({100, 100});  // released over another widget: no click
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "t.poke"), 1);

    button->SetActive(false);
    Press({640, 360});
    Release({640, 360});
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "t.poke"), 1);
    EXPECT_EQ(Ui::HitTest({100, 100}), other);
    EXPECT_EQ(Ui::FindButton("Go"), nullptr);  // inactive buttons are not found
    button->SetActive(true);
    // "Poke" is the handler bound in onClick, while the object is named "Go": the lookup matches
    // the handler's name.
    EXPECT_EQ(Ui::FindButton("Poke"), button->GetComponent<Button>());
}

TEST_F(UiFixture, SliderClampsItsValue) {
    auto* s = CreateObject("slider")->AddComponent<Slider>();
    s->minValue = 0.1f;
    s->maxValue = 0.9f;
    // Pairs of input and expected value: one inside the range, one below it and one above it.
    for (auto [in, out] : std::vector<std::pair<float, float>>{{0.5f, 0.5f}, {-1, 0.1f}, {2, 0.9f}}) {
        s->SetValue(in);
        EXPECT_FLOAT_EQ(s->Value(), out);
    }
}

}  // namespace
}  // namespace kovra::test
