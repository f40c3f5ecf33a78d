// The engine's one random source. The generator's output sequence is fixed by the C++ standard;
// the mapping to ranges is our own (the standard distributions differ between libraries), so a
// seed gives the same numbers with every compiler. Main thread only.
#include <cstdint>
#include <random>

#include "platform/runtime.h"

namespace kovra::Random {
namespace {

std::mt19937_64& Engine() {
    static std::mt19937_64 engine(1);
    return engine;
}

}  // namespace

void Seed(uint64_t seed) { Engine().seed(seed); }

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejects the few top values that would make `x % span` favour small results.
    const uint64_t threshold = (0 - span) % span;
    uint64_t x = Engine()();
    while (x < threshold) x = Engine()();
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(x % span));
}

float Value() {
    // 24 bits: every result is an exact float, and both 0 and 1 can come up.
    const uint64_t bits = Engine()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Range(float minInclusive, float maxInclusive) {
    const float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
    const float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
    const float v = minInclusive + (maxInclusive - minInclusive) * Value();
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace kovra::Random
