// Sets the explode request of the ExplosiveBarrel (platform/effects.h) on its own object when a
// body under "Truck" or "Player" hits it; the barrel explodes once by its own settings.
// Main thread only.
#pragma once

#include <string>

#include "platform/engine.h"

namespace kovra {

class MyExplosive : public Component {
public:
    bool isUnderTag(const Object* node, const std::string& tag) const;
    void OnFirstFrame() override;
    void OnContactBegin(const Collision& collision) override;

private:
    ComponentHandle explosiveBarrelScript;  // the barrel on this object, taken on the first frame
};

}  // namespace kovra
