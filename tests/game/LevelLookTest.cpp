// A level's sky and sun in the level scene: the live level colours the camera and the light, a
// rebuild from the shop (the new level made before the old one goes) keeps the new look, and
// the scene's own look returns when the last level goes.
#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelLook.h"
#include "KovraGame/Scripts/MyShopManager.h"

namespace kovra::test {
namespace {

class LevelLookTest : public LevelSceneWorld {
protected:
    static bool Same(Color a, Color b) {
        return std::abs(a.r - b.r) < 1e-5f && std::abs(a.g - b.g) < 1e-5f && std::abs(a.b - b.b) < 1e-5f;
    }
    const LevelLook& LookOf(int levelNo) {
        for (const TemplateRef& t : M().levelPrefabList)
            if (t.GetComponent<Level>()->levelNo == levelNo) return *t.GetComponent<LevelLook>();
        ADD_FAILURE() << "no level " << levelNo;
        return *M().levelPrefabList[0].GetComponent<LevelLook>();
    }
};

TEST_F(LevelLookTest, TheLiveLevelLightsTheSceneAndTheSceneLookReturnsWhenItGoes) {
    Camera* camera = Camera::Main();
    auto* sun = FindFirstOfType<DirectionalLight>();
    ASSERT_TRUE(camera && sun);
    ASSERT_NE(M().currentLevelObject.Get(), nullptr);
    EXPECT_TRUE(Same(camera->background, LookOf(1).sky));
    EXPECT_TRUE(Same(sun->color, LookOf(1).sunColor));
    EXPECT_FALSE(Same(LookOf(1).sky, Camera{}.background));  // or the first check shows nothing

    // The night factory and the stunt arena through the shop's rebuild: the old level goes at the
    // end of the frame the new one was made in, and must not hand back the scene's look then.
    for (int levelNo : {3, 9}) {
        SCOPED_TRACE(levelNo);
        MyShopManager::SetSelectedLevel(levelNo);
        M().GenerateLevel();
        Step();
        Step();
        const LevelLook& want = LookOf(levelNo);
        EXPECT_TRUE(Same(camera->background, want.sky));
        EXPECT_TRUE(Same(sun->color, want.sunColor));
        EXPECT_FLOAT_EQ(sun->intensity, want.sunIntensity);
        EXPECT_LT((sun->GetObject().Forward() - want.sunRotation * Vec3::Forward()).Magnitude(), 1e-4f);
    }
    EXPECT_FALSE(Same(LookOf(3).sky, LookOf(9).sky));

    Destroy(&M().currentLevelObject.Get()->GetObject());
    Step();
    EXPECT_EQ(LevelLook::Current(), nullptr);
    EXPECT_TRUE(Same(camera->background, Camera{}.background));  // the scene authors the default sky
    EXPECT_FALSE(Same(sun->color, LookOf(9).sunColor));
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

}  // namespace
}  // namespace kovra::test
