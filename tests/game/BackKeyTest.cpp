/*
 * Presses the back key in four situations within one level scene, each starting from what the
 * previous one left: a popup open, the settings panel open, a run with nothing open, then the
 * start menu. The quit request must stay false through the first three, so the press that sets it
 * has to come last.
 */
#include "GameWorld.h"
#include "KovraGame/Scripts/BackKey.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraSDK/SettingButton/SettingButton.h"

namespace kovra::test {
namespace {

class BackKeyTest : public LevelSceneWorld {
protected:
    void SetUp() override {
        // The base loads the level scene, so the lookup below has to come after it.
        LevelSceneWorld::SetUp();
        back = FindObject("BackKey")->GetComponent<BackKey>();
        ASSERT_TRUE(back);
    }
    BackKey* back = nullptr;
};

TEST_F(BackKeyTest, ClosesTheOpenPopupFirstAndQuitsOnlyFromTheStartMenu) {
    FindObject("popupVideoNotReady")->SetActive(true);
    back->OnBack();
    EXPECT_FALSE(Shown("popupVideoNotReady"));
    EXPECT_FALSE(engine->QuitRequested());

    auto* settings = FindObject("SettingButton")->GetComponent<SettingButton>();
    settings->OnSettingButton();
    ASSERT_TRUE(settings->IsOpen());
    back->OnBack();  // through the panel's own toggle, so its state stays right
    EXPECT_FALSE(settings->IsOpen());
    EXPECT_FALSE(Shown("SettingGroup"));
    EXPECT_FALSE(engine->QuitRequested());

    MyLevelManager::instance->OnStartPlayButton();
    back->OnBack();  // in a run, nothing open: the back key does nothing
    EXPECT_FALSE(engine->QuitRequested());

    MyLevelManager::instance->currentState = MyLevelManager::State::START;
    back->OnBack();
    EXPECT_TRUE(engine->QuitRequested());
}

}  // namespace
}  // namespace kovra::test
