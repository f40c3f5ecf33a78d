#include "GameWorld.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraSDK/KovraSDK.h"

namespace kovra::test {
namespace {

class StartUp : public GameWorld {};

TEST_F(StartUp, SplashReachesTheLevelWithTheServicesRootAlive) {
    ASSERT_TRUE(engine->LoadSceneNow("Splash"));
    Step();
    KovraSDK* root = KovraSDK::Instance();
    StatManager* stats = StatManager::Instance();
    AdsManager* ads = AdsManager::Instance();
    ASSERT_EQ(&stats->GetObject(), &root->GetObject());  // authored on the root, not created bare
    ASSERT_EQ(&ads->GetObject(), &root->GetObject());

    StepSeconds(33);  // the remote configuration answers at once; the splash reaches the level in any case
    ASSERT_EQ(Scenes::ActiveName(), "MyLevel");
    EXPECT_EQ(FindObject("SplashController"), nullptr);
    EXPECT_EQ(KovraSDK::Instance(), root);
    EXPECT_EQ(StatManager::Instance(), stats);
    EXPECT_EQ(AdsManager::Instance(), ads);
    EXPECT_TRUE(stats->remoteFetched);
    EXPECT_EQ(LogCount("SplashScene: Firebase Remote Config Success"), 1u);
    EXPECT_EQ(cloud->Count("ns_config_success"), 1u);
    ASSERT_NE(MyLevelManager::instance, nullptr);
    EXPECT_EQ(MyLevelManager::instance->currentState, MyLevelManager::State::START);
    EXPECT_TRUE(FindObject("StartMenu")->ActiveInHierarchy());
    EXPECT_EQ(LogCount("AdsManager: ShowBannerAd"), 1u);
    // Both scenes are authored without a single content error.
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kovra::test
