/*
 * Passes the zone's action to the level manager on the first ragdoll contact, and ignores what
 * enters afterwards until the flag is reset on a first frame.
 */
#include "KovraGame/Scripts/TutorialTrigger.h"

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "platform/physics.h"

namespace kovra {

void TutorialTrigger::VisitFields(FieldVisitor& v) { v.Field("action", action); }

bool TutorialTrigger::isMyRagdoll(const Object* object) {
    // Bones are children of the object with the MyRagdoll, so the search climbs.
    for (const Object* o = object; o; o = o->Parent())
        if (o->GetComponent<MyRagdoll>()) return true;
    return false;
}

void TutorialTrigger::OnTriggerEnter(Collider& other) {
    if (isTriggerFired || !isMyRagdoll(&other.GetObject())) return;
    Log::Info("TutorialTrigger");
    // Set before the manager is looked up, so the zone counts as used even when no manager exists.
    isTriggerFired = true;
    if (MyLevelManager* manager = MyLevelManager::instance) manager->OnTutorialTrigger(action);
}

}  // namespace kovra
