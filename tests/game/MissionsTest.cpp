// Missions: read from content, met or not by a run's figures, paid once and kept in the stored
// settings; damaged mission data falls back with an error line; the stars of the shop rows and
// the result's MISSION DONE in the level scene.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/MissionBoard.h"
#include "KovraGame/Scripts/MissionBook.h"
#include "KovraGame/Scripts/MissionProgress.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "platform/prefs.h"

namespace kovra::test {

namespace {

// The level 2 list used by the first two tests. The first two missions have a lower bound and pay
// 700 and 300 coins; the third has an upper bound and no "coins", so meeting it adds a star but
// leaves the balance alone.
const char* const BOOK = R"({"levels": [
 {"level": 2, "missions": [
  {"text": "Deal 3,000 damage", "stat": "damage", "atLeast": 3000, "coins": 700},
  {"text": "Hit the head 5 times", "stat": "headHits", "atLeast": 5, "coins": 300},
  {"text": "Break free in the first second", "stat": "jumpSeconds", "atMost": 1}]}]})";

// Fills only the figures these missions ask about; a negative jumpSeconds stands for a run without
// a jump.
RunSummary RunOf(int level, int damage, int headHits, float jumpSeconds) {
    RunSummary r;
    r.level = level;
    r.damage = damage;
    r.headHits = headHits;
    r.jumpSeconds = jumpSeconds;
    return r;
}

}  // namespace

class Missions : public GameWorld {};

// Each run is checked against all three missions, so a row's flags follow the order of BOOK. The
// first two rows pin the bounds as inclusive: 2999 damage fails and 3000 passes, 1.01 s fails and
// 1.0 s passes.
TEST_F(Missions, ARunMeetsAMissionByItsFigures) {
    MissionBook book = MissionBook::Parse(BOOK, "test");
    const std::vector<Mission>& m = book.ForLevel(2);
    // Stops the test here on a wrong count, since m[0] to m[2] are indexed below without a check.
    ASSERT_EQ(m.size(), 3u);
    // A level the book does not list gives an empty list.
    EXPECT_TRUE(book.ForLevel(1).empty());
    struct Case {
        const char* what;
        RunSummary run;
        bool damage, head, jump;
    } cases[] = {
        {"nothing", RunOf(2, 2999, 4, 1.01f), false, false, false},
        {"each bound exactly", RunOf(2, 3000, 5, 1.0f), true, true, true},
        {"far past", RunOf(2, 90000, 40, 0.1f), true, true, true},
        // Staying on the truck gives no jump time; it must not read as an instant jump.
        {"no jump at all", RunOf(2, 0, 0, -1), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MissionBook::Met(m[0], c.run), c.damage) << c.what;
        EXPECT_EQ(MissionBook::Met(m[1], c.run), c.head) << c.what;
        EXPECT_EQ(MissionBook::Met(m[2], c.run), c.jump) << c.what;
    }
}

TEST_F(Missions, AMissionPaysOnceAndIsKeptAcrossARestart) {
    MissionBook book = MissionBook::Parse(BOOK, "test");
    // Payments are compared with this balance, so the test does not depend on how many coins a new
    // player has.
    const int start = MyShopManager::PlayerCoin();

    // 3500 damage passes 3000, one head hit is short of 5 and -1 is no jump, so just the first
    // mission is settled.
    std::vector<Mission> first = MissionProgress::Settle(RunOf(2, 3500, 1, -1), book);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "Deal 3,000 damage");
    EXPECT_EQ(MyShopManager::PlayerCoin(), start + 700);
    EXPECT_EQ(MissionProgress::Stars(2, book), 1);

    // Met again, with a second one for the first time: only the new one pays.
    std::vector<Mission> second = MissionProgress::Settle(RunOf(2, 4000, 6, -1), book);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "Hit the head 5 times");
    // 700 from the first run plus 300 from this one; paying the damage mission again would give
    // 1700.
    EXPECT_EQ(MyShopManager::PlayerCoin(), start + 1000);

    // From here on the done marks and the coins have to come from the stored settings. The book is
    // a local object and carries over unchanged.
    Restart();
    EXPECT_EQ(MissionProgress::Stars(2, book), 2);
    EXPECT_TRUE(MissionProgress::Settle(RunOf(2, 4000, 6, -1), book).empty());
    EXPECT_EQ(MyShopManager::PlayerCoin(), start + 1000);
    // A mission without coins is still marked done.
    EXPECT_EQ(MissionProgress::Settle(RunOf(2, 0, 0, 0.5f), book).size(), 1u);
    // The last run had no damage and no head hits, yet all three stars count: stars follow the
    // missions stored as done, not the latest run's figures.
    EXPECT_EQ(MissionProgress::Stars(2, book), 3);
    EXPECT_EQ(MyShopManager::PlayerCoin(), start + 1000);
}

// Each case breaks one rule of the format and must leave exactly one error line, along with
// whatever part of level 1 is still usable. With a fourth mission the first three stay; of two
// missions with the same figure and bound one stays, although their texts differ.
TEST_F(Missions, DamagedMissionDataFallsBackWithAnErrorLine) {
    struct Case {
        const char* what;
        const char* text;
        size_t kept;        // missions of level 1 left
        const char* error;  // in the one error line
    } cases[] = {
        {"not JSON", "{\"levels\": [", 0, "no missions this time"},
        {"no list", "{\"levels\": 3}", 0, "no missions this time"},
        {"unknown figure", R"({"levels": [{"level": 1, "missions": [{"text": "A", "stat": "speed", "atLeast": 1}]}]})",
         0, "\"speed\", which is not a figure"},
        {"both bounds",
         R"({"levels": [{"level": 1, "missions": [{"text": "A", "stat": "hits", "atLeast": 1, "atMost": 3}]}]})", 0,
         "one of \"atLeast\" and \"atMost\""},
        {"bound as text", R"({"levels": [{"level": 1, "missions": [{"text": "A", "stat": "hits", "atLeast": "1"}]}]})",
         0, "not a number"},
        {"negative coins",
         R"({"levels": [{"level": 1, "missions": [{"text": "A", "stat": "hits", "atLeast": 1, "coins": -5}]}]})", 0,
         "\"coins\""},
        {"no level number", R"({"levels": [{"missions": []}]})", 0, "without a level number"},
        {"a fourth mission",
         R"({"levels": [{"level": 1, "missions": [{"text": "A", "stat": "hits", "atLeast": 1},
           {"text": "B", "stat": "hits", "atLeast": 2}, {"text": "C", "stat": "hits", "atLeast": 3},
           {"text": "D", "stat": "hits", "atLeast": 4}]}]})",
         3, "one more than 3"},
        {"the same twice",
         R"({"levels": [{"level": 1, "missions": [{"text": "A", "stat": "hits", "atLeast": 1},
           {"text": "B", "stat": "hits", "atLeast": 1}]}]})",
         1, "asks the same"},
    };
    for (const Case& c : cases) {
        // Lines of the previous case would otherwise add to this case's count of one.
        logLines.clear();
        MissionBook book = MissionBook::Parse(c.text, "missions.json");
        EXPECT_EQ(book.ForLevel(1).size(), c.kept) << c.what;
        std::vector<std::string> errors = ErrorLines();
        // Also guards errors[0] below, which does not exist when nothing was logged.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.what << ": " << errors[0];
        // The name handed to Parse has to appear in the line, so that a reader knows which file to
        // mend.
        EXPECT_NE(errors[0].find("missions.json"), std::string::npos) << c.what;
    }
    logLines.clear();
    // A file that does not exist is treated like damaged data: an empty book and one error line.
    EXPECT_TRUE(MissionBook::Load((dataFolder / "none.json").string()).Levels().empty());
    EXPECT_EQ(ErrorLines().size(), 1u);
}

// The repository's own missions: three for every level the scene offers, each readable.
TEST_F(Missions, EveryLevelOfTheContentHasThreeMissions) {
    // Drops the shared book so that Shared() reads the content again within this test; a book kept
    // from an earlier test would leave no error lines here to check.
    MissionBook::ForgetShared();
    const MissionBook& book = MissionBook::Shared();
    EXPECT_TRUE(ErrorLines().empty());
    ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
    Step();
    // Goes by the scene's list rather than the book's, so a level added to the scene without
    // missions fails here.
    for (const TemplateRef& level : MyLevelManager::instance->levelPrefabList) {
        const Level* l = level.GetComponent<Level>();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(book.ForLevel(l->levelNo).size(), MissionBook::MAX_PER_LEVEL) << "level " << l->levelNo;
    }
}

class MissionScreens : public LevelSceneWorld {
protected:
    // The book is dropped before the base set-up brings up the level scene, whose start menu
    // already shows missions from it.
    void SetUp() override {
        MissionBook::ForgetShared();
        LevelSceneWorld::SetUp();
    }
    // The reference points into the shared book, so it must not be used after ForgetShared. A
    // level without missions makes at() throw, which fails the test.
    static const Mission& First(int level) { return MissionBook::Shared().ForLevel(level).at(0); }
    static Color ColourOf(const ObjectRef& o) { return o.Get()->GetComponent<Image>()->color; }
};

TEST_F(MissionScreens, StartMenuNamesTheLevelTheVehicleAndTheMissions) {
    EXPECT_EQ(TextOf("startLevelName"), "LEVEL 1  TRAINING YARD");
    EXPECT_EQ(TextOf("startVehicleName").rfind("VEHICLE: ", 0), 0u) << TextOf("startVehicleName");
    // rfind with position 0 looks only at the start of the text, so this is a prefix check; the
    // row may carry more after the mission's text.
    EXPECT_EQ(TextOf("missionRow1").rfind(First(1).text, 0), 0u) << TextOf("missionRow1");
    EXPECT_TRUE(Shown("missionRow3"));

    // Closing the shop rebuilds the scene with what was chosen there; the board follows it.
    MyShopManager::SetUnlockedLevels({1, 2});
    MyShopManager::SetSelectedLevel(2);
    ASSERT_TRUE(Tap("ShopButton"));
    ASSERT_NE(M().shopManager.Get(), nullptr);
    M().shopManager.Get()->OnCloseShop();
    Step();
    EXPECT_EQ(TextOf("startLevelName").rfind("LEVEL 2", 0), 0u) << TextOf("startLevelName");
    EXPECT_EQ(TextOf("missionRow1").rfind(First(2).text, 0), 0u) << TextOf("missionRow1");

    // A trial run counts none: the board gives its place to the trial's badge.
    MyShopManager::SetIsTrailPlay(true);
    ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
    Step();
    EXPECT_FALSE(Shown("MissionBoard"));
    EXPECT_TRUE(Shown("trialBadge"));
}

TEST_F(MissionScreens, ShopRowsShowAStarPerMissionMet) {
    // Marks the first and third missions of level 2 as done by writing their keys directly,
    // without playing a run.
    PreferenceStore::SetInt(First(2).key, 1);
    PreferenceStore::SetInt(MissionBook::Shared().ForLevel(2).at(2).key, 1);
    PreferenceStore::Save();
    ASSERT_TRUE(Tap("ShopButton"));
    MyShopManager* shop = M().shopManager.Get();
    ASSERT_NE(shop, nullptr);
    // Rows waiting to be destroyed can still hang below the holder after a refresh; the loop skips
    // them so that no level's stars are counted twice.
    shop->UpdateGUI();
    int gold[10] = {};
    std::vector<LevelItem*> rows;
    for (Object* child : FindObject("LevelItemHolder")->Children())
        if (auto* row = child->GetComponent<LevelItem>(); row && !child->IsDestroyPending()) rows.push_back(row);
    ASSERT_FALSE(rows.empty());
    for (LevelItem* row : rows) {
        // Keeps levelNo inside the gold array before it is used as an index.
        ASSERT_LT(row->levelNo, 10);
        ASSERT_EQ(row->Stars.size(), 3u);
        for (const ObjectRef& star : row->Stars) {
            // A level without missions hides its stars instead of showing unmet ones.
            EXPECT_EQ(star.Get()->ActiveSelf(), !MissionBook::Shared().ForLevel(row->levelNo).empty());
            // The comparison adds 1 for a star in the met colour and 0 otherwise.
            gold[row->levelNo] += ColourOf(star) == row->starMet;
        }
    }
    EXPECT_EQ(gold[1], 0);
    EXPECT_EQ(gold[2], 2);
    EXPECT_EQ(gold[3], 0);
}

TEST_F(MissionScreens, AResultThatMeetsAMissionSaysSoOnceAndPaysOnce) {
    const Mission& mission = First(1);
    // The runs below produce nothing but damage, so the first mission of level 1 has to be one
    // that damage can meet.
    ASSERT_EQ(mission.stat, "damage");
    const int start = MyShopManager::PlayerCoin();
    // Ten past the bound: a bound of 500 would give 510. The coin sums below also need this damage
    // to earn coins from no other mission of level 1.
    const int damage = static_cast<int>(mission.value) + 10;
    for (int run = 0; run < 2; ++run) {
        // The handlers are called in the order of a run's buttons, which takes the controller to
        // GO before the damage arrives.
        M().OnStartPlayButton();
        M().OnPoseOkButton();
        M().OnPowerGoButton();
        M().OnDamage(static_cast<float>(damage));
        M().OnGameOver();
        Step();
        const int runCoins = MyLevelManager::getCoinByDamage(damage);
        if (run == 0) {
            EXPECT_TRUE(Shown("MissionDonePanel"));
            // The mission panel takes the place of the win title; the second run shows the title
            // again.
            EXPECT_FALSE(Shown("winTitle"));
            EXPECT_EQ(TextOf("MissionDoneText"), mission.text + "  +" + std::to_string(mission.coins));
            EXPECT_EQ(MyShopManager::PlayerCoin(), start + runCoins + mission.coins);
        } else {
            EXPECT_FALSE(Shown("MissionDonePanel"));
            EXPECT_TRUE(Shown("winTitle"));
            // Both runs pay for their damage, the mission only once. With 50 coins a run and 200
            // for the mission, the balance rises by 250 and then to 300 in all.
            EXPECT_EQ(MyShopManager::PlayerCoin(), start + 2 * runCoins + mission.coins);
            // The scene was reloaded after the first run, so its mission row was built with the
            // mission already stored as done.
            EXPECT_NE(TextOf("missionRow1").find("DONE"), std::string::npos) << TextOf("missionRow1");
        }
        // The next pass needs a fresh scene back at the start menu, because this one has finished
        // its run.
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
    }
}

}  // namespace kovra::test
