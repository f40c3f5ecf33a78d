// The one owner of a bone's counted impact: rounds the impulse to damage once and hands the
// impact to its listeners in a fixed order (scoring, then the recorder, then the feedback). The
// level controller owns the scene's counter; listeners are held by weak handle. Main thread only.
#pragma once

#include <array>

#include "platform/engine.h"

namespace kovra {

// A counted impact: the bone hit, the impulse's magnitude, its damage and where it touched.
struct Impact {
    Object* bone = nullptr;
    float impulse = 0;
    int damage = 0;  // the impulse rounded, halves to even; 0 for negative, zero and NaN
    Vec3 point;
};

class ImpactListener {
public:
    virtual void OnImpact(const Impact& impact) = 0;

protected:
    ~ImpactListener() = default;
};

class ImpactCounter {
public:
    // The order in which listeners hear an impact: the damage total first, then the recording
    // of the run, then what the player sees and hears.
    enum Slot { SCORING, RECORDING, FEEDBACK, SLOT_COUNT };

    // The damage an impulse counts for: rounded half to even, at most INT_MAX, never negative.
    static int DamageOf(float impulse);

    // `component` must also be the ImpactListener `listener`; nullptr clears the slot. A
    // destroyed listener drops out by itself.
    void Listen(Slot slot, Component* component, ImpactListener* listener);
    // Counts one impact: calls every live listener in slot order.
    void Report(Object& bone, float impulse, Vec3 point);

private:
    struct Entry {
        ComponentHandle handle;
        ImpactListener* listener = nullptr;
    };
    std::array<Entry, SLOT_COUNT> listeners_{};
};

}  // namespace kovra
