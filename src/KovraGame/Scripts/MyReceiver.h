// Keeps the object's forward axis on the run's ragdoll (world up as up), every frame.
// Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class MyReceiver : public Component {
public:
    void OnFrame() override;
};

}  // namespace kovra
