// A headless world as the game runs it: every engine, physics, game and service-layer type
// registered, the default physics backend, the repository's content; a player's tap, and small builders
// for the actors of a run (controller, ground, truck, ragdoll) made in code, so each test shows
// the few objects its rule depends on. LevelSceneWorld starts in the level scene's start menu.
#pragma once

#include <string>
#include <vector>

#include "KovraGame/RegisterGame.h"
#include "KovraGame/Scripts/CountDownController.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "app/PhysicsBackends.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "support/RecordingCloud.h"
#include "support/WorldFixture.h"

namespace kovra::test {

constexpr int GROUND_LAYER = 8;

class GameWorld : public WorldFixture {
protected:
    void BeforeStart() override {
        RegisterGameComponents();
        RegisterPhysicsComponents();
        Backends::SetPhysics(MakePhysicsBackend());
        auto recorder = std::make_unique<RecordingCloud>();
        cloud = recorder.get();
        Cloud::Install(std::move(recorder));
    }

    RecordingCloud* cloud = nullptr;  // the installed cloud services, recording the analytics events

    // Presses and releases the pointer over the centre of the named widget, as a player does;
    // the click fires on the release frame. False when the widget is missing or hidden.
    bool Tap(const std::string& name) {
        Object* widget = FindObject(name);
        if (!widget || !widget->ActiveInHierarchy()) return false;
        auto* rect = widget->GetComponent<RectTransform>();
        if (!rect) return false;
        Rect r = rect->ScreenRect();
        Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        engine->SetPointer({centre, true});
        Step();
        engine->SetPointer({centre, false});
        Step();
        return true;
    }

    bool Shown(const std::string& name) {
        Object* o = FindObject(name);
        return o && o->ActiveInHierarchy();
    }

    // A controller with no authored content (its assembly logs the fall-backs and builds
    // nothing), in `state`, launched `secondsAgo` before now.
    MyLevelManager* MakeController(MyLevelManager::State state, float secondsAgo = 5) {
        Object* o = CreateObject("LevelManager");
        o->SetActive(false);  // fields first, then OnCreated
        auto* manager = o->AddComponent<MyLevelManager>();
        Object* countDown = CreateObject("CountDown");
        manager->countDownController = countDown->AddComponent<CountDownController>();
        o->SetActive(true);
        manager->currentState = state;
        manager->startTime = Time::Now() - secondsAgo;
        return manager;
    }

    Object* Box(const std::string& name, Vec3 position, Vec3 size, int layer = 0, float mass = 0) {
        Object* o = CreateObject(name);
        o->SetLayer(layer);
        o->SetPosition(position);
        if (mass > 0) {
            auto* body = o->AddComponent<RigidBody>();
            body->SetMass(mass);
        }
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }

    // Ground whose top surface is at y = 0.
    Object* Ground(int layer = GROUND_LAYER) { return Box("Ground", {0, -1, 0}, {60, 2, 200}, layer); }

    // A one-bone ragdoll: root with MyRagdoll, one body (the main body) below it.
    MyRagdoll* SmallRagdoll(const std::string& name, Object* parent, Vec3 localPosition, float mass = 10) {
        Object* root = CreateObject(name, parent);
        root->SetTag("Player");
        root->SetLocalPosition(localPosition);
        Object* bone = CreateObject(name + "Pelvis", root);
        bone->SetTag("Player");
        auto* body = bone->AddComponent<RigidBody>();
        body->SetMass(mass);
        bone->AddComponent<SphereCollider>()->radius = 0.25f;
        auto* ragdoll = root->AddComponent<MyRagdoll>();
        ragdoll->mainRigidBody = body;
        return ragdoll;
    }

    // A box truck with four wheel probes at y = 0.4 on a root standing at `position`, without
    // gravity so it stays where a test puts it, and `slots` one-bone ragdolls.
    MyTruck* Truck(Vec3 position, int slots = 1) {
        Object* root = CreateObject("Truck");
        root->SetTag("Truck");
        root->SetPosition(position);
        auto* body = root->AddComponent<RigidBody>();
        body->SetMass(1000);
        body->SetUseGravity(false);
        auto* chassis = root->AddComponent<BoxCollider>();
        chassis->size = {2, 0.8f, 4};
        chassis->center = {0, 0.9f, 0};
        auto* truck = root->AddComponent<MyTruck>();
        truck->groundLayer.bits = 1u << GROUND_LAYER;
        truck->wheelRadius = 0.45f;
        const Vec3 wheelAt[4] = {{-1, 0.4f, 1.5f}, {1, 0.4f, 1.5f}, {-1, 0.4f, -1.5f}, {1, 0.4f, -1.5f}};
        for (int i = 0; i < 4; ++i) {
            Object* wheel = CreateObject("Wheel" + std::to_string(i), root);
            wheel->SetLocalPosition(wheelAt[i]);
            truck->wheels.push_back(wheel);
        }
        for (int i = 0; i < slots; ++i)
            truck->availableRagdolls.push_back(
                SmallRagdoll("Slot" + std::to_string(i), root, {0, 2.0f, -1.0f + i * 0.6f}));
        return truck;
    }
};

// The level scene loaded and one frame run: the start menu is up.
class LevelSceneWorld : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
    }
    MyLevelManager& M() { return *MyLevelManager::instance; }
    // The text a named widget shows, "<none>" when it or its text is missing.
    std::string TextOf(const char* name) {
        Object* o = FindObject(name);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

}  // namespace kovra::test
