// Timed sequences: the scheduler that resumes coroutines in step 6 of the frame. A sequence owned
// by a component that is gone or inactive is dropped, never resumed. Waits begun in a frame are
// never resumed in that same frame, so `co_await NextFrame{}` means "the next frame".
#include <algorithm>

#include "engine/EngineState.h"
#include "platform/debug.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/sanitizers.h"

namespace kovra {

namespace {
// Freed coroutine frames by size class (64 bytes each), a few kept per class and per thread.
// Under the address sanitizer every frame goes back to the heap, so it still sees a late use.
struct FrameCache {
    static constexpr std::size_t GRAIN = 64, CLASSES = 32, KEPT = 16;
    struct Class {
        void* blocks[KEPT];
        std::size_t count = 0;
    };
    Class classes[CLASSES];
    ~FrameCache();
    static std::size_t Of(std::size_t size) { return (size + GRAIN - 1) / GRAIN; }
};
constexpr bool CACHE_FRAMES = !KOVRA_ADDRESS_SANITIZER;
thread_local FrameCache frameCache;
thread_local bool frameCacheGone = false;  // frames freed at exit after the cache go to the heap
FrameCache::~FrameCache() {
    frameCacheGone = true;
    for (Class& c : classes)
        while (c.count > 0) ::operator delete(c.blocks[--c.count]);
}
bool Cached(std::size_t k) { return CACHE_FRAMES && k > 0 && k <= FrameCache::CLASSES && !frameCacheGone; }
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t k = FrameCache::Of(size);
    if (!Cached(k)) return ::operator new(size);
    FrameCache::Class& c = frameCache.classes[k - 1];
    if (c.count > 0) return c.blocks[--c.count];
    return ::operator new(k* FrameCache::GRAIN);
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t k = FrameCache::Of(size);
    if (!Cached(k)) return ::operator delete(frame);
    FrameCache::Class& c = frameCache.classes[k - 1];
    if (c.count < FrameCache::KEPT) c.blocks[c.count++] = frame;
    else ::operator delete(frame);
}

void Sequence::promise_type::unhandled_exception() noexcept { Log::Error("a timed sequence ended with an exception"); }

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(WaitSeconds w) noexcept {
    waitKind = WaitKind::Seconds;
    wakeTime = Time::NowPrecise() + static_cast<double>(w.seconds);
    waitFrame = Time::FrameCount();
    return {};
}
Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(NextFrame) noexcept {
    waitKind = WaitKind::Frame;
    waitFrame = Time::FrameCount();
    return {};
}
Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(WaitUntil w) noexcept {
    waitKind = WaitKind::Until;
    condition = std::move(w.condition);
    waitFrame = Time::FrameCount();
    return {};
}

void Component::StartSequence(Sequence sequence) {
    KOVRA_ASSERT_MAIN_THREAD();
    Sequence::Handle h = sequence.Release();
    if (!h) return;
    if (!IsLive()) {
        h.destroy();
        return;
    }
    EngineState& s = EngineState::Current();
    h.resume();  // runs synchronously up to its first wait
    if (h.done() || !IsLive()) {
        h.destroy();
        return;
    }
    ++EngineState::SequenceCount(*this);
    (s.resumingSequences ? s.newSequences : s.sequences).push_back({h, Handle(), false});
}

void Component::StopAllSequences() {
    EngineState* s = EngineState::CurrentOrNull();
    if (s) s->KillSequencesOf(this);
}

namespace {
bool Ready(const Sequence::promise_type& p, const EngineState& s) {
    if (p.waitFrame >= s.frame) return false;
    switch (p.waitKind) {
        case WaitKind::Seconds: return s.clock >= p.wakeTime;
        case WaitKind::Until: return !p.condition || p.condition();
        case WaitKind::Frame:
        case WaitKind::None: return true;
    }
    return true;
}
}  // namespace

void EngineState::ResumeSequences() {
    EngineState& s = *this;
    s.resumingSequences = true;
    // Index loop: a resumed sequence may kill others (deactivating objects), never reallocate
    // this list (new sequences go to newSequences until the sweep ends).
    for (size_t i = 0; i < s.sequences.size(); ++i) {
        SequenceEntry& e = s.sequences[i];
        if (e.dead) continue;
        Component* owner = e.owner.Get();
        if (!owner || !owner->IsLive()) {
            e.dead = true;
            if (owner) --SequenceCount(*owner);
            continue;
        }
        if (!Ready(e.handle.promise(), s)) continue;
        e.handle.resume();
        SequenceEntry& after = s.sequences[i];
        if (!after.dead && after.handle.done()) {
            after.dead = true;
            if (Component* o = after.owner.Get()) --SequenceCount(*o);
        }
    }
    s.resumingSequences = false;
    auto sweep = [](SequenceEntry& e) {
        if (!e.dead) return false;
        e.handle.destroy();
        return true;
    };
    s.sequences.erase(std::remove_if(s.sequences.begin(), s.sequences.end(), sweep), s.sequences.end());
    if (!s.newSequences.empty()) {
        s.sequences.insert(s.sequences.end(), s.newSequences.begin(), s.newSequences.end());
        s.newSequences.clear();
    }
}

}  // namespace kovra
