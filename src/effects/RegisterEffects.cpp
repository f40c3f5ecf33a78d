/*
 * Makes both effect components known by their type names.
 */
#include "platform/effects.h"

namespace kovra {

void RegisterEffectsComponents() {
    RegisterComponent<ExplosiveBarrel>("ExplosiveBarrel");
    RegisterComponent<ParticleBurst>("ParticleBurst");
}

}  // namespace kovra
