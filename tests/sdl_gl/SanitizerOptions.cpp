// Under the address sanitizer, leak checking is off for this program only: Mesa's driver and
// LLVM keep allocations past dlclose, reported as leaks of unknown modules that no suppression
// can name. Every other test program keeps leak checking.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
