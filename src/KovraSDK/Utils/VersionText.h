// Shows "Ver " and the application's version on the Text of its object, on its first frame.
// Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class VersionText : public Component {
public:
    void OnFirstFrame() override {
        versionText = GetComponent<Text>();
        if (Text* t = versionText.Get()) t->text = "Ver " + App::Version();
    }

private:
    Ref<Text> versionText;
};

}  // namespace kovra
