// Counts C++ heap allocations made while frames of a steady scene are drawn: the renderer's
// lists keep their capacity, so after the first frames none should be made. (Mesa allocates
// with malloc, which this does not count; the count is ours and the engine's.)
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "RenderFixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

// The address sanitizer owns operator new itself; the count is taken in ordinary builds only
// (GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#ifndef __SANITIZE_ADDRESS__
#define KOVRA_COUNT_ALLOCATIONS 1
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace kovra::test {
namespace {

using SteadyFrames = RenderFixture;

TEST_F(SteadyFrames, DrawingAnUnchangedSceneAllocatesNothing) {
#ifndef KOVRA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocations are not counted under the address sanitizer";
#endif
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
    g_allocations = 0;
    g_counting = true;
    delete new std::string(64, 'x');
    g_counting = false;
    ASSERT_GE(g_allocations.load(), 1);

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 5; ++i) window->Render();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace kovra::test
