// Programmer-error checks: a trusted index, handle or state that is wrong, and an operation whose
// header says "main thread only" called from another thread. They stop a debug build at the
// fault with its place; release builds (NDEBUG) compile them out. Any thread.
#pragma once

namespace kovra::Debug {

// Prints "FILE:LINE: programmer error: WHAT" on stderr and aborts.
[[noreturn]] void Fail(const char* file, int line, const char* what);
// True on the thread that made the engine (or any thread before an engine exists).
bool OnMainThread();
// Records the calling thread as the main thread; the engine calls it when it starts.
void SetMainThread();

}  // namespace kovra::Debug

#ifdef NDEBUG
#define KOVRA_ASSERT(cond, what) ((void)0)
#define KOVRA_ASSERT_MAIN_THREAD() ((void)0)
#else
#define KOVRA_ASSERT(cond, what) ((cond) ? (void)0 : ::kovra::Debug::Fail(__FILE__, __LINE__, what))
#define KOVRA_ASSERT_MAIN_THREAD()                                                                      \
    (::kovra::Debug::OnMainThread()                                                                     \
         ? (void)0                                                                                      \
         : ::kovra::Debug::Fail(__FILE__, __LINE__,                                                     \
                                "main-thread-only call from another thread: hand the work to the main " \
                                "thread with MainThread::Post (platform/runtime.h), which runs it at "  \
                                "the start of the next frame"))
#endif
