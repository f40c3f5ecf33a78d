// The 3-2-1 countdown shown while the ragdoll lies still before the run ends. Pending pictures
// appear only while `isRunning` is set, so clearing it (the ragdoll moved again) hides the rest.
// Sequences of an earlier start are never cancelled; one digit shows at a time. Main thread only.
#pragma once

#include <cstdint>

#include "platform/engine.h"

namespace kovra {

class CountDownController : public Component {
public:
    ObjectRef image3;
    ObjectRef image2;
    ObjectRef image1;
    bool isRunning = false;

    void StartCountDown();
    void StopCountDown() { isRunning = false; }
    Sequence ShowImage(float delay, ObjectRef picture);
    Sequence StopCountDownDelay(float delay);

    void VisitFields(FieldVisitor& v) override;

private:
    float interval = 1.0f;
    uint32_t lastShown_ = 0;  // counts pictures brought up, so a stale hide leaves a newer one alone
};

}  // namespace kovra
