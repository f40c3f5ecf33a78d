// The back key (Escape, a phone's back button): closes the first open popup of an authored list
// through its own close handler, or quits the game when none is open and the run is still on
// its start menu. Main thread only.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace kovra {

class BackKey : public Component {
public:
    std::vector<ObjectRef> popups;              // checked in order; the first open one closes
    std::vector<HandlerBinding> closeHandlers;  // same index; an empty handler just hides the popup

    void VisitFields(FieldVisitor& v) override {
        v.Field("popups", popups);
        v.Field("closeHandlers", closeHandlers);
    }
    void OnFrame() override;
    // What one press of the back key does now.
    void OnBack();
};

}  // namespace kovra
