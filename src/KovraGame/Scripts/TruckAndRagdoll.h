// The root component of a vehicle template (a truck with its ragdoll slots): number, name, price
// and picture for the shop and the trial offer. Data only. Main thread only.
#pragma once

#include <string>

#include "platform/engine.h"

namespace kovra {

class TruckAndRagdoll : public Component {
public:
    int vehcileNo = 1;
    std::string vechileName;
    int coins = 0;
    PictureRef thumbnail;

    void VisitFields(FieldVisitor& v) override;
};

}  // namespace kovra
