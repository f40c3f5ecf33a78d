// A headless world as the game runs it: every engine, physics, game and service-layer type
// registered, real Bullet physics, the repository's content. For the start-up and controller tests.
#pragma once

#include "KovraGame/RegisterGame.h"
#include "backends/bullet/BulletPhysics.h"
#include "platform/physics.h"
#include "support/WorldFixture.h"

namespace kovra::test {

class SpineWorld : public WorldFixture {
protected:
    void BeforeStart() override {
        RegisterPhysicsComponents();
        RegisterGameComponents();
        Backends::SetPhysics(std::make_unique<BulletPhysics>());
    }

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
};

// The level scene loaded and one frame run: the start menu is up.
class LevelSceneWorld : public SpineWorld {
protected:
    void SetUp() override {
        SpineWorld::SetUp();
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
    }
};

}  // namespace kovra::test
