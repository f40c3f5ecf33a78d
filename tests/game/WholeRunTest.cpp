// One whole run on the level scene, headless: level 1 with vehicle 1 launched at power 0.9. The
// truck drives off its holder, the tutorial zone stops time until the player jumps, impacts count
// only after the first second, and the ragdoll's death watch ends the run through OnGameOver.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MissionProgress.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/SliderController.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "support/LevelRun.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;

class Scenario : public GameWorld {};

TEST_F(Scenario, LevelOneVehicleOneAtPointNineEndsThroughTheDeathWatch) {
    ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
    Step();
    MyLevelManager* manager = MyLevelManager::instance;
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->currentLevelObject->levelNo, 1);
    MyTruck* truck = manager->myTruck.Get();
    ASSERT_NE(truck, nullptr);
    ASSERT_EQ(truck->GetObject().GetComponent<TruckAndRagdoll>()->vehcileNo, 1);

    Vec3 launchedAt = truck->GetObject().Position();  // held on its holder until GO
    LaunchRun(*engine, 0.9f, 5);
    ASSERT_EQ(manager->currentState, State::GO);
    EXPECT_TRUE(LogContains("slider value=0.9"));
    EXPECT_FLOAT_EQ(truck->Speed(), truck->max_speed * 0.9f);
    float launch = Time::Now();

    // Run until the result, at most two minutes of game time.
    std::vector<float> impactTimes;
    size_t seenLines = 0;
    float farthest = 0;
    int hints = 0;
    for (int frame = 0; frame < 60 * 120 && manager->currentState == State::GO; ++frame) {
        Step();
        if (manager->CurrentTutorialAction() == TutorialTrigger::Action::JUMP) {
            ++hints;
            EXPECT_EQ(Time::TimeScale(), 0);
            EXPECT_TRUE(manager->myRagdoll->isAttachedToTruck());
            manager->OnGameJumpButton();  // the player follows the hint
        }
        for (; seenLines < logLines.size(); ++seenLines)
            if (logLines[seenLines].second.find("collision.impulse.magnitude = ") != std::string::npos)
                impactTimes.push_back(Time::Now() - launch);
        farthest = std::max(farthest, truck->GetObject().Position().z - launchedAt.z);
    }
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_FALSE(manager->myRagdoll->isAttachedToTruck());
    EXPECT_EQ(manager->currentState, State::FINISH);
    EXPECT_EQ(manager->myRagdoll->GetState(), MyRagdoll::State::DEAD);
    EXPECT_GT(farthest, 20);  // it drove down the track
    ASSERT_FALSE(impactTimes.empty());
    for (float t : impactTimes) EXPECT_GE(t, 1.0f - 1.0f / 60);
    EXPECT_GT(manager->DamageCount(), 0);
    EXPECT_EQ(manager->Coin(), MyLevelManager::getCoinByDamage(manager->DamageCount()));
    int missionCoins = 0;  // the level's missions this run met pay on top
    for (const Mission& m : MissionBook::Shared().ForLevel(1)) missionCoins += MissionProgress::IsDone(m) ? m.coins : 0;
    EXPECT_EQ(MyShopManager::PlayerCoin(), MyShopManager::DEFAULT_PLAYER_COIN + manager->Coin() + missionCoins);
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();

    // The run's summary comes last, after the run's own end lines, with the same figures.
    RunSummary summary = manager->Summary();
    EXPECT_EQ(summary.level, 1);
    EXPECT_EQ(summary.vehicle, 1);
    EXPECT_FLOAT_EQ(summary.power, 0.9f);
    EXPECT_EQ(summary.damage, manager->DamageCount());
    EXPECT_EQ(summary.coins, manager->Coin());
    EXPECT_NEAR(summary.seconds, manager->GetPlayedSec(), 0.05f);
    EXPECT_GE(summary.truckDistance, farthest);
    EXPECT_GT(summary.riderHeight, 1.5f) << "above the truck's bed at least";
    ASSERT_FALSE(logLines.empty());
    size_t finish = 0, line = 0;
    for (size_t i = 0; i < logLines.size(); ++i) {
        if (logLines[i].second.find("LogFinishLevel") != std::string::npos) finish = i;
        if (logLines[i].second.find("Run summary: ") != std::string::npos) line = i;
    }
    ASSERT_GT(line, 0u);
    EXPECT_GT(line, finish);
    EXPECT_EQ(logLines[line].second, "Run summary: " + summary.Text());
    EXPECT_EQ(LogCount("Run summary: "), 1u);
    EXPECT_NE(summary.Text().find("level 1 vehicle 1 power 0.900 damage "), std::string::npos) << summary.Text();
}

}  // namespace
}  // namespace kovra::test
