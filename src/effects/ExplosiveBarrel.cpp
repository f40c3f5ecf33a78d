#include <algorithm>

#include "platform/effects.h"
#include "platform/physics.h"

namespace kovra {

void ExplosiveBarrel::VisitFields(FieldVisitor& v) {
    v.Field("explode", explode);
    v.Field("delay", delay);
    v.Field("radius", radius);
    v.Field("force", force);
    v.Field("upwardsModifier", upwardsModifier);
    v.Field("forceMode", forceMode);
    v.Field("affectedLayers", affectedLayers);
    v.Field("explosionEffect", explosionEffect);
    v.Field("hideAfterExplosion", hideAfterExplosion);
}

void ExplosiveBarrel::OnPhysicsStep() {
    if (exploded_) return;
    if (!started_) {
        if (!explode) return;
        // Counted in physics steps rather than a timed sequence: the blast hides this object,
        // which would end a sequence from inside itself.
        started_ = true;
        remaining_ = delay;
    }
    remaining_ -= Time::FixedDeltaTime();
    if (remaining_ <= 0) Blast();
}

void ExplosiveBarrel::Blast() {
    exploded_ = true;
    Object& self = GetObject();
    Vec3 centre = self.Position();
    RigidBody* own = self.GetComponent<RigidBody>();

    // The blast happens once per barrel, so a local list is fine here.
    std::vector<Collider*> hits;
    Physics::OverlapSphere(centre, radius, affectedLayers, hits);
    std::vector<RigidBody*> bodies;
    for (Collider* c : hits) {
        RigidBody* body = c->AttachedRigidBody();
        if (!body || body == own || body->IsKinematic()) continue;
        if (std::find(bodies.begin(), bodies.end(), body) != bodies.end()) continue;
        bodies.push_back(body);
    }
    ForceMode mode = forceMode >= 0 && forceMode <= 3 ? static_cast<ForceMode>(forceMode) : ForceMode::Impulse;
    for (RigidBody* body : bodies) {
        body->WakeUp();
        body->AddExplosionForce(force, centre, radius, upwardsModifier, mode);
    }
    pushed_ = static_cast<int>(bodies.size());
    Log::Info("ExplosiveBarrel " + self.Name() + " exploded, pushed " + std::to_string(pushed_) + " bodies");

    Object* effect = nullptr;
    if (!explosionEffect.Empty()) effect = Instantiate(explosionEffect, centre, Quat::Identity());
    if (!effect) {
        // No authored effect: a plain fireball burst, so the blast is always visible.
        effect = CreateObject(self.Name() + " explosion");
        effect->SetPosition(centre);
        ParticleBurst* burst = effect->AddComponent<ParticleBurst>();
        burst->count = 40;
        burst->speed = 6;
        burst->size = 0.25f;
        burst->lifetime = 0.8f;
        burst->spreadAngle = 80;
        burst->gravity = 2;
        burst->color = {1.0f, 0.55f, 0.1f, 1};
    }
    if (hideAfterExplosion) self.SetActive(false);
}

}  // namespace kovra
