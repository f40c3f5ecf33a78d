// Test fixture of the physics contract: the headless world with the backend under test installed,
// plus small builders for bodies and colliders and a probe component that records contact and
// trigger hooks. The tests using it hold for any backend: each suite runs once for every backend
// of app/PhysicsBackends.h (KOVRA_EVERY_BACKEND), the test's parameter.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/PhysicsBackends.h"
#include "engine/Backends.h"
#include "engine/PhysicsSettings.h"
#include "platform/physics.h"
#include "support/WorldFixture.h"

namespace kovra {
// A test's parameter shows as its backend's name.
inline void PrintTo(const PhysicsBackendMaker& maker, std::ostream* out) { *out << maker.name; }
}  // namespace kovra

namespace kovra::test {

// Records the hooks its object receives, with the body's velocity at delivery.
struct ContactProbe : Component {
    struct Hit {
        Collision collision;
        Vec3 velocityAfter;
    };
    std::vector<Hit> contacts;
    std::vector<Collider*> triggers;
    void OnContactBegin(const Collision& c) override {
        RigidBody* rb = GetComponent<RigidBody>();
        contacts.push_back({c, rb ? rb->Velocity() : Vec3{}});
    }
    void OnTriggerEnter(Collider& other) override { triggers.push_back(&other); }
};

enum class Kind { Static, Kinematic, Dynamic };

class PhysicsWorld : public WorldFixture, public ::testing::WithParamInterface<PhysicsBackendMaker> {
protected:
    static constexpr float DT = 0.02f;

    void BeforeStart() override {
        RegisterPhysicsComponents();
        PhysicsSettings::Reset();
        Backends::SetPhysics(GetParam().make());
    }
    void TearDown() override {
        WorldFixture::TearDown();
        PhysicsSettings::Reset();
    }

    // One frame of exactly one fixed step.
    void Steps(int n = 1) {
        for (int i = 0; i < n; ++i) engine->Frame(DT);
    }

    // An object with a collider and, unless static, a body (gravity and drag off when `free`).
    template <class C>
    Object* Make(const char* name, Kind kind, Vec3 position, float mass = 1) {
        Object* o = CreateObject(name);
        o->SetPosition(position);
        if (kind != Kind::Static) {
            RigidBody* rb = o->AddComponent<RigidBody>();
            rb->SetMass(mass);
            rb->SetKinematic(kind == Kind::Kinematic);
        }
        o->AddComponent<C>();
        return o;
    }
    Object* Box(const char* name, Kind kind, Vec3 position, Vec3 size = {1, 1, 1}, float mass = 1) {
        Object* o = Make<BoxCollider>(name, kind, position, mass);
        o->GetComponent<BoxCollider>()->size = size;
        return o;
    }
    Object* Sphere(const char* name, Kind kind, Vec3 position, float radius = 0.5f, float mass = 1) {
        Object* o = Make<SphereCollider>(name, kind, position, mass);
        o->GetComponent<SphereCollider>()->radius = radius;
        return o;
    }
    // A dynamic body with nothing acting on it but the test's requests.
    RigidBody* FreeBody(Object* o) {
        RigidBody* rb = o->GetComponent<RigidBody>();
        rb->SetUseGravity(false);
        rb->SetDrag(0);
        rb->SetAngularDrag(0);
        return rb;
    }
    static bool Near(Vec3 a, Vec3 b, float tol) { return (a - b).Magnitude() <= tol; }
};

}  // namespace kovra::test

// Runs every TEST_P of the suite once per backend, named after it (EveryBackend/Suite.Test/Bullet).
#define KOVRA_EVERY_BACKEND(Suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        EveryBackend, Suite,                                                                                 \
        ::testing::ValuesIn(::kovra::PhysicsBackendMakers().begin(), ::kovra::PhysicsBackendMakers().end()), \
        [](const auto& info) { return std::string(info.param.name); })
