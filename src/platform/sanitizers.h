// Whether this build runs under the address sanitizer: GCC says so with __SANITIZE_ADDRESS__,
// clang through __has_feature. Code that pools memory or tunes the checker asks here, at compile
// time, in one place. Any thread.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KOVRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KOVRA_ADDRESS_SANITIZER
#define KOVRA_ADDRESS_SANITIZER 0
#endif
