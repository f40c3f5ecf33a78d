// How the level scene's menus behave for a player: popups keep the pointer to themselves.
#include "KovraGame/Scripts/MyLevelManager.h"
#include "GameWorld.h"
#include "platform/prefs.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;

class Menus : public LevelSceneWorld {
protected:
    MyLevelManager& M() { return *MyLevelManager::instance; }
};

TEST_F(Menus, OpenSettingsKeepTheStartButtonAndTheHudFromThePointer) {
    ASSERT_TRUE(Tap("SettingButton"));
    ASSERT_TRUE(Shown("SettingGroup"));
    const std::string view = PreferenceStore::GetString("SelectedCam", "Back");
    for (const char* under : {"StartButton", "CamButton", "ResetButton"}) {
        EXPECT_TRUE(Tap(under)) << under;
        EXPECT_EQ(M().currentState, State::START) << under;
        EXPECT_TRUE(Shown("SettingGroup")) << under;
    }
    EXPECT_EQ(PreferenceStore::GetString("SelectedCam", "Back"), view);
    EXPECT_EQ(Scenes::ActiveName(), "MyLevel");

    ASSERT_TRUE(Tap("SettingCloseButton"));
    EXPECT_FALSE(Shown("SettingGroup"));
    ASSERT_TRUE(Tap("StartButton"));
    EXPECT_EQ(M().currentState, State::POSE);
}

}  // namespace
}  // namespace kovra::test
