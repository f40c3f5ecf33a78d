// When objects' placements last changed, for backends that mirror them (the physics world): a
// stamp taken with Now() stays current for an object while neither it nor an ancestor is moved,
// turned, scaled or re-parented. Main thread only, like the objects.
#pragma once

#include <cstdint>

#include "platform/object.h"

namespace kovra {

struct TransformStamps {
    static uint64_t Now();
    // True when the object or an ancestor changed after `stamp` (always for stamp 0).
    static bool ChangedSince(const Object& object, uint64_t stamp);
};

}  // namespace kovra
