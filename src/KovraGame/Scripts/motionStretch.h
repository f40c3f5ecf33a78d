// A pulsing scale: each physics step adds magnitude * sin(clock * speed) / 360 to the local x and
// y scale, so they swing around their starting values. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class motionStretch : public Component {
public:
    float speed = 1;
    float magnitude = 1;
    float Change() const { return change; }
    void VisitFields(FieldVisitor& v) override;
    void OnPhysicsStep() override;

private:
    float change = 0;
};

}  // namespace kovra
