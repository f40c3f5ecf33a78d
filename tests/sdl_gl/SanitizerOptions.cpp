// Under the address sanitizer, leak checking is off for this program only: Mesa's driver and
// LLVM keep allocations past dlclose, reported as leaks of unknown modules that no suppression
// can name. Every other test program keeps leak checking.
#include "platform/sanitizers.h"

#if KOVRA_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
