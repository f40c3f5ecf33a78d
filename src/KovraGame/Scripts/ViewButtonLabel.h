// The VIEW button's caption: names the camera view the player has chosen ("VIEW: BACK"), and
// follows the stored choice whenever it changes. Presentation only. Main thread only.
#pragma once

#include <string>

#include "platform/engine.h"

namespace kovra {

class ViewButtonLabel : public Component {
public:
    std::string prefix = "VIEW: ";  // authored
    void VisitFields(FieldVisitor& v) override { v.Field("prefix", prefix); }
    void OnFrame() override;

private:
    std::string shown_;  // the view the caption shows now
};

}  // namespace kovra
