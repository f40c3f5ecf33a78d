// Shows one randomly chosen child of its object on its first frame and hides the others (the
// engine's random source picks). Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class RandomImage : public Component {
public:
    void OnFirstFrame() override;
};

}  // namespace kovra
