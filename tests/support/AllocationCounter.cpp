/*
 * Replaces the global allocation operators with malloc and free, and counts calls while a flag is
 * up. Start and Stop share that flag and the counter with operator new; frees are never counted.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/sanitizers.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#if !KOVRA_ADDRESS_SANITIZER
#define KOVRA_COUNT_ALLOCATIONS 1
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for exhaustion here, so an empty request
    // takes one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace kovra::test::Allocations {

bool Counted() {
#ifdef KOVRA_COUNT_ALLOCATIONS
    return true;
#else
    return false;
#endif
}

void Start() {
    // Zeroed before the flag goes up, so no counted allocation is wiped.
    g_allocations = 0;
    g_counting = true;
}

long Stop() {
    g_counting = false;
    return g_allocations.load();
}

}  // namespace kovra::test::Allocations
