// State of the app-open advert; the integer values are fixed. Plain enumeration, any thread.
#pragma once

#include <cstdint>

namespace kovra {

enum class AppOpenAdStatus : int32_t {
    Uninitialized = 0,
    Loading = 1,
    Ready = 2,
    LoadFailed = 3,
    Showing = 4,
    Closed = 5
};

}  // namespace kovra
