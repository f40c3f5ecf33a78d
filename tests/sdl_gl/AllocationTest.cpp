// Counts C++ heap allocations made while frames of a steady scene are drawn: the renderer's
// lists keep their capacity, so after the first frames none should be made. (Mesa allocates
// with malloc, which this does not count; the count is ours and the engine's.)
#include <string>

#include "RenderFixture.h"
#include "support/AllocationCounter.h"

namespace kovra::test {
namespace {

using SteadyFrames = RenderFixture;

TEST_F(SteadyFrames, DrawingAnUnchangedSceneAllocatesNothing) {
    if (!Allocations::Counted()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    CreateObject("camera")->AddComponent<Camera>();
    CreateObject("sun")->AddComponent<DirectionalLight>();
    for (int i = 0; i < 20; ++i) {
        Object* o = CreateObject("box");
        o->SetLocalPosition({static_cast<float>(i % 5) - 2, static_cast<float>(i / 5) - 1, 8});
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = i % 2 ? "box" : "capsule";
        mr->color = {0.8f, 0.3f, 0.2f, i % 3 ? 1.0f : 0.5f};
    }
    auto* ps = CreateObject("fx")->AddComponent<ParticleSystem>();
    ps->particles.resize(16);
    for (Particle& p : ps->particles) p.life = 1;
    Object* canvas = CreateObject("canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    for (int i = 0; i < 6; ++i) {
        Object* w = CreateObject("w", canvas);
        auto* rt = w->AddComponent<RectTransform>();
        rt->anchoredPosition = {static_cast<float>(i) * 100 - 300, 0};
        auto* img = w->AddComponent<Image>();
        img->filled = i % 2 == 1;
        img->fillMethod = FillMethod::Radial360;
        img->fillAmount = 0.4f;
        auto* t = CreateObject("t", w)->AddComponent<Text>();
        t->GetObject().AddComponent<RectTransform>();
        t->text = "Score 123 and more words";
        t->GetObject().AddComponent<Outline>();
    }
    Step();
    for (int i = 0; i < 3; ++i) window->Render();  // warm-up: atlases, buffers, list capacities
    // The counter sees this binary's allocations at all.
    Allocations::Start();
    delete new std::string(64, 'x');
    ASSERT_GE(Allocations::Stop(), 1);

    Allocations::Start();
    for (int i = 0; i < 5; ++i) window->Render();
    EXPECT_EQ(Allocations::Stop(), 0);
}

}  // namespace
}  // namespace kovra::test
