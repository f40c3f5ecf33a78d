// Shows the frame rate (1 / frame time, whole, labelled: "60 FPS") on the Text of its object,
// every frame.
// Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class FpsText : public Component {
public:
    void OnFirstFrame() override { myText = GetComponent<Text>(); }
    void OnFrame() override;

private:
    Ref<Text> myText;
};

}  // namespace kovra
