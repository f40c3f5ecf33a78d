// The programmer-error checks' out-of-line half: the failure report and the main thread's id
// (an atomic, as any thread may ask).
#include "platform/debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kovra::Debug {
namespace {
std::atomic<std::thread::id> g_mainThread{};
}

void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: programmer error: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

bool OnMainThread() {
    std::thread::id main = g_mainThread.load(std::memory_order_relaxed);
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

void SetMainThread() { g_mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

}  // namespace kovra::Debug
