// Under the address sanitizer, the `kovra` program does not check for leaks at exit: Mesa's GL
// driver and LLVM keep allocations past dlclose (offscreen renders, thumbnails, clip export),
// reported as leaks of unloaded modules that no suppression can name. The test programs, where
// the engine's own code runs under the checker, keep leak checking.
#include "platform/sanitizers.h"

#if KOVRA_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
