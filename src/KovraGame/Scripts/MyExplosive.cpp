#include "KovraGame/Scripts/MyExplosive.h"

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/SceneHelpers.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "platform/effects.h"
#include "platform/physics.h"

namespace kovra {

bool MyExplosive::isUnderTag(const Object* node, const std::string& tag) const { return kovra::isUnderTag(node, tag); }

void MyExplosive::OnFirstFrame() {
    ExplosiveBarrel* barrel = GetObject().GetComponent<ExplosiveBarrel>();
    explosiveBarrelScript = barrel ? barrel->Handle() : ComponentHandle{};
}

void MyExplosive::OnContactBegin(const Collision& collision) {
    auto* barrel = static_cast<ExplosiveBarrel*>(explosiveBarrelScript.Get());
    if (!barrel) return;
    // The hit node is the other collider's own object: a bone or a truck part, whose ancestors
    // carry the tags.
    const Object* node = collision.collider ? &collision.collider->GetObject() : collision.object;
    if (barrel->explode || !(isUnderTag(node, "Truck") || isUnderTag(node, "Player"))) return;
    barrel->explode = true;
    if (MyLevelManager* manager = MyLevelManager::instance) manager->OnBlast();
    // The barrel hides itself when it goes off, so its bang is played by the manager, timed to it.
    if (SoundManager* sound = SoundManager::instance) sound->PlayBlastSound(barrel->delay);
}

}  // namespace kovra
