/*
 * Turns a raw impulse into whole damage once, then passes the same Impact to each live listener in
 * slot order, so all of them see one figure.
 */
#include "KovraGame/Scripts/ImpactCounter.h"

#include <climits>
#include <cmath>

#include "platform/debug.h"

namespace kovra {

// For example 2.5 gives 2 and 3.5 gives 4.
int ImpactCounter::DamageOf(float impulse) {
    // Halves to the even neighbour (the default rounding mode).
    const double rounded = std::nearbyint(static_cast<double>(impulse));
    // Written as a negated test so that NaN, which fails each comparison, also gives 0.
    if (!(rounded > 0)) return 0;
    // Casting a double beyond int's range is undefined, so it is capped first.
    return rounded >= INT_MAX ? INT_MAX : static_cast<int>(rounded);
}

void ImpactCounter::Listen(Slot slot, Component* component, ImpactListener* listener) {
    KOVRA_ASSERT(slot >= 0 && slot < SLOT_COUNT, "ImpactCounter::Listen: no such slot");
    KOVRA_ASSERT((component == nullptr) == (listener == nullptr),
                 "ImpactCounter::Listen: a listener needs its component");
    listeners_[slot] = component ? Entry{component->Handle(), listener} : Entry{};
}

void ImpactCounter::Report(Object& bone, float impulse, Vec3 point) {
    const Impact impact{&bone, impulse, DamageOf(impulse), point};
    for (const Entry& e : listeners_)
        if (e.listener && e.handle.Get()) e.listener->OnImpact(impact);
}

}  // namespace kovra
