// World-wide physics settings behind the Physics:: functions: gravity and the layer matrix.
// Plain values read by the backend every step. Main thread only.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace kovra::PhysicsSettings {

// Bit j of row i: layers i and j collide.
uint32_t LayerRow(int layer);
inline bool LayersCollide(int a, int b) { return a >= 0 && a < 32 && b >= 0 && b < 32 && ((LayerRow(a) >> b) & 1u); }
Vec3 Gravity();
void Reset();  // all layers collide, default gravity (tests)

}  // namespace kovra::PhysicsSettings
