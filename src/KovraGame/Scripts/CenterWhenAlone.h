// For a row of two buttons where one may be hidden (the result's video offer): while the partner
// is hidden this button moves to the row's middle, and back when the partner shows again.
// Presentation only. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class CenterWhenAlone : public Component {
public:
    ObjectRef partner;  // authored
    void VisitFields(FieldVisitor& v) override { v.Field("partner", partner); }
    void OnCreated() override;
    void OnFrame() override;

private:
    float pairedX_ = 0;
};

}  // namespace kovra
