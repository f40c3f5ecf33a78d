// The root component of a level template: number, name, price and picture for the shop, and the
// launch holders the vehicle cycles through. The holder index lives with the level instance.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace kovra {

class Level : public Component {
public:
    int levelNo = 1;
    std::string levelName;
    int coins = 0;
    PictureRef thumbnail;
    std::vector<ObjectRef> TruckAndRagdollHolderList;  // at least one, in cycling order
    ObjectRef AngelSelector;                           // authored; nothing uses it

    Object* GetCurrentTruckAndRagdollHoder() const;  // nullptr only for a level without holders
    void NextTruckAndRagdollHoder();                 // index + 1, wrapping to 0
    int CurrentTruckAndRagdollHolderIndex() const { return currentTruckAndRagdollHolderIndex; }

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override { currentTruckAndRagdollHolderIndex = 0; }

private:
    int currentTruckAndRagdollHolderIndex = 0;
};

}  // namespace kovra
