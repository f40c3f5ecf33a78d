/*
 * Throws a cone of particles from its object, then moves and fades them until none lives.
 * OnCreated prepares the particle system, the first OnFrame fills it through Spawn, and later
 * frames advance it and count the survivors. At zero, Done puts the object to sleep or destroys
 * it; OnActivated rearms the burst, so a sleeping object can be used again.
 */
#include <cmath>

#include "platform/effects.h"

namespace kovra {

void ParticleBurst::VisitFields(FieldVisitor& v) {
    v.Field("count", count);
    v.Field("lifetime", lifetime);
    v.Field("speed", speed);
    v.Field("spreadAngle", spreadAngle);
    v.Field("gravity", gravity);
    v.Field("size", size);
    v.Field("color", color);
    v.Field("destroyWhenDone", destroyWhenDone);
}

ParticleSystem* ParticleBurst::System() const { return static_cast<ParticleSystem*>(system_.Get()); }

void ParticleBurst::OnCreated() {
    if (count < 0) count = 0;
    // Written as a negation so that NaN is caught too; OnFrame divides by lifetime.
    if (!(lifetime > 0)) lifetime = 0.01f;
    ParticleSystem* system = GetObject().GetComponent<ParticleSystem>();
    if (!system) system = GetObject().AddComponent<ParticleSystem>();
    // Spawn writes world positions and velocities, so the object may move without dragging its
    // particles along.
    system->worldSpace = true;
    system->particles.reserve(static_cast<size_t>(count));
    system_ = system->Handle();
}

void ParticleBurst::Spawn() {
    // Spawned on the first frame rather than at creation: whoever instantiates the burst places
    // and scales it after Instantiate has returned.
    spawned_ = true;
    ParticleSystem* system = System();
    // spawned_ is already set, so the next frame finds no system and ends in Done.
    if (!system) return;
    const Object& o = GetObject();
    Vec3 origin = o.Position();
    Quat rotation = o.Rotation();
    float scale = std::fabs(o.LossyScale().x);
    system->particles.clear();
    for (int i = 0; i < count; ++i) {
        // Theta tilts away from the object's own up axis, phi turns around it; a spreadAngle of 0
        // sends everything straight up that axis.
        float theta = Random::Range(0.0f, spreadAngle) * DEG_TO_RAD;
        float phi = Random::Range(0.0f, 360.0f) * DEG_TO_RAD;
        Vec3 local{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        Particle p;
        p.position = origin;
        p.velocity = rotation * local * (speed * scale * Random::Range(0.5f, 1.0f));
        p.size = size * scale * Random::Range(0.6f, 1.0f);
        p.color = color;
        // Lives differ so the particles do not vanish together: a lifetime of 0.8 gives 0.56 to
        // 0.8 seconds.
        p.life = lifetime * Random::Range(0.7f, 1.0f);
        system->particles.push_back(p);
    }
    alive_ = count;
}

void ParticleBurst::OnFrame() {
    if (!spawned_) {
        Spawn();
        return;
    }
    ParticleSystem* system = System();
    if (alive_ == 0 || !system) {
        // Nothing (left) to fade, also a burst of no particles: it goes, or one object would stay
        // behind for every impact of the run.
        Done();
        return;
    }
    float dt = Time::DeltaTime();
    int alive = 0;
    for (Particle& p : system->particles) {
        // Dead particles stay in the list with alpha 0 and are skipped, not erased.
        if (p.life <= 0) continue;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        p.life -= dt;
        // Alpha follows the share of lifetime left: 0.2 of 0.8 seconds gives a quarter of the
        // authored alpha.
        p.color.a = p.life > 0 ? color.a * (p.life / lifetime) : 0.0f;
        if (p.life > 0) ++alive;
    }
    alive_ = alive;
    if (alive_ == 0) Done();
}

void ParticleBurst::Done() {
    // Sleeping wins when both flags are set.
    if (sleepWhenDone) GetObject().SetActive(false);
    else if (destroyWhenDone) Destroy(&GetObject());
}

void ParticleBurst::OnActivated() {
    spawned_ = false;
    alive_ = 0;
}

}  // namespace kovra
