// Effects that level content places: an explosive barrel that explodes once when its request flag
// is set (after its own delay it pushes the bodies in its radius with the radial explosion force
// and leaves a visible effect object), and a short particle burst that spawns, moves and fades
// its particles. Implemented in src/effects (kovra_effects). Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class ExplosiveBarrel : public Component {
public:
    // Request flag: set it to make the barrel explode. Read every physics step; once the barrel
    // has started its explosion, further requests change nothing.
    bool explode = false;
    float delay = 0.15f;        // seconds of game clock between the request and the blast
    float radius = 6;           // bodies farther than this from the barrel are not pushed
    float force = 900;          // push at the barrel's surface, falling off to 0 at radius
    float upwardsModifier = 1;  // lifts the push as if the blast were this far below the barrel
    // How `force` acts (platform/physics.h): Impulse pushes light bodies harder; VelocityChange
    // throws every body alike, a truck as far as a bone.
    int forceMode = 2;  // ForceMode::Impulse
    LayerMask affectedLayers{0xffffffffu};
    TemplateRef explosionEffect;     // left where the barrel stood; empty: a plain fireball object
    bool hideAfterExplosion = true;  // the barrel object goes inactive (its body leaves the world)

    bool HasExploded() const { return exploded_; }
    bool IsArmed() const { return !started_; }
    // Number of bodies pushed by the blast (0 before it).
    int PushedCount() const { return pushed_; }

    void VisitFields(FieldVisitor& v) override;
    void OnPhysicsStep() override;

private:
    void Blast();
    float remaining_ = 0;
    bool started_ = false;
    bool exploded_ = false;
    int pushed_ = 0;
};

// A burst of particles thrown out in a cone around the object's up axis, pulled by gravity and
// faded over their life time; the object destroys itself when the last one has faded. The
// object's uniform scale scales speed and size. The particles live in the ParticleSystem of the
// same object (platform/render.h, added when missing), which the renderer draws; its storage is
// reserved once on creation, so the per-frame update never allocates.
class ParticleBurst : public Component {
public:
    int count = 24;
    float lifetime = 0.6f;   // seconds of game clock
    float speed = 3;         // world units per second at scale 1
    float spreadAngle = 50;  // half-angle of the cone, degrees
    float gravity = 9.81f;
    float size = 0.08f;  // world units at scale 1
    Color color{0.7f, 0.02f, 0.02f, 1};
    bool destroyWhenDone = true;
    // Set by whoever keeps bursts for reuse: a finished burst goes inactive instead of being
    // destroyed, and starts afresh each time it is activated again.
    bool sleepWhenDone = false;

    ParticleSystem* System() const;
    int AliveCount() const { return alive_; }
    bool Finished() const { return spawned_ && alive_ == 0; }

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnFrame() override;
    void OnActivated() override;

private:
    void Spawn();
    void Done();
    ComponentHandle system_;
    int alive_ = 0;
    bool spawned_ = false;
};

// Registers ExplosiveBarrel and ParticleBurst by name.
void RegisterEffectsComponents();

}  // namespace kovra
