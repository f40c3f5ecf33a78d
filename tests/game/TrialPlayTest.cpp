#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/AdsManager/AdsManagerImpl_Dummy.h"

namespace kovra::test {
namespace {

using Shop = MyShopManager;

struct AdState {
    bool ready = true;  // a rewarded video is ready
    bool pays = true;   // showing it pays the reward (watched to the end)
};

// An ad network with a rewarded video as AdState says. The facade lives in the level scene
// here, so a reload takes it away: the test installs a new stand-in after each one.
struct RewardedStandIn : AdsManagerImpl_Dummy {
    explicit RewardedStandIn(const AdState& s) : state(s) {}
    const AdState& state;
    std::function<void()> listener;
    bool IsRewardedAdReady() override { return state.ready; }
    void setVideoRewardedListener(std::function<void()> call) override { listener = std::move(call); }
    void ShowRewardedAd(const std::string&) override {
        if (state.pays && listener) listener();
    }
};

class TrialPlay : public LevelSceneWorld {
protected:
    void SetUp() override {
        LevelSceneWorld::SetUp();
        InstallAds();
        Random::Seed(13);
    }

    // One offer decision at the given play count: true when the popup opened.
    bool Offer(int playCount) {
        Shop::SetPlayCount(playCount);
        FindObject("popupTrialPlay")->SetActive(false);
        M().CheckAndShowTrialPlay();
        return Shown("popupTrialPlay");
    }
    int CountOffers(int playCount, int draws) {
        int offers = 0;
        for (int i = 0; i < draws; ++i) offers += Offer(playCount);
        return offers;
    }
    std::vector<int> AllLevels() {
        std::vector<int> all;
        for (const TemplateRef& t : M().levelPrefabList) all.push_back(t.GetComponent<Level>()->levelNo);
        return all;
    }
    std::vector<int> AllVehicles() {
        std::vector<int> all;
        for (const TemplateRef& t : M().truckAndRagdollPrefabList)
            all.push_back(t.GetComponent<TruckAndRagdoll>()->vehcileNo);
        return all;
    }
    int BuiltLevel() { return M().currentLevelObject->levelNo; }
    int BuiltVehicle() { return M().CurrentTruckAndRagdoll()->GetComponent<TruckAndRagdoll>()->vehcileNo; }
    void InstallAds() { AdsManager::Instance()->SetImplementation(std::make_unique<RewardedStandIn>(adState)); }
    void Reloaded() {
        Step(2);
        InstallAds();
    }

    AdState adState;
    AdState* ads = &adState;
};

TEST_F(TrialPlay, TheChanceFollowsThePlayCountAndTheDrawDecides) {
    struct Case {
        int playCount;
        int chance;
        int minOffers, maxOffers;  // of 300 draws
    };
    const Case cases[] = {{1, 0, 0, 0},       {2, 33, 70, 130}, {3, 100, 300, 300}, {4, 33, 70, 130},
                          {6, 100, 300, 300}, {7, 33, 70, 130}, {0, 33, 70, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playCount);
        EXPECT_EQ(MyLevelManager::TrialPlayChance(c.playCount), c.chance);
        int offers = CountOffers(c.playCount, 300);
        EXPECT_GE(offers, c.minOffers);
        EXPECT_LE(offers, c.maxOffers);
    }
}

TEST_F(TrialPlay, TheOfferIsALockedVehicleOnALockedLevelWithItsNameAndPicture) {
    Shop::SetUnlockedLevels({1});
    Shop::SetUnlockedVehciles({1});
    std::set<int> vehicles, levels;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(Offer(3));
        vehicles.insert(Shop::TrialPlayVechile());
        levels.insert(Shop::TrialPlayLevel());
        const TruckAndRagdoll* v =
            M().getTruckAndRagdollByNo(Shop::TrialPlayVechile())->GetComponent<TruckAndRagdoll>();
        EXPECT_EQ(M().trialPlayVechileName->text, v->vechileName);
        EXPECT_EQ(M().trialPlayVechileImage->picture, v->thumbnail);
    }
    std::vector<int> allVehicles = AllVehicles(), allLevels = AllLevels();
    std::set<int> lockedVehicles(allVehicles.begin() + 1, allVehicles.end());
    std::set<int> lockedLevels(allLevels.begin() + 1, allLevels.end());
    EXPECT_EQ(vehicles, lockedVehicles);  // each locked one in turn, never an owned one
    EXPECT_EQ(levels, lockedLevels);
    EXPECT_FALSE(Shop::isTrailPlay());  // an offer alone changes nothing else
    EXPECT_EQ(Shop::SelectedVehcile(), 1);
}

TEST_F(TrialPlay, NoOfferWithoutAVideoOrALockedVehicleAndAnyLevelWhenAllAreOwned) {
    ads->ready = false;
    EXPECT_EQ(CountOffers(3, 20), 0);
    ads->ready = true;
    Shop::SetUnlockedVehciles(AllVehicles());
    EXPECT_EQ(CountOffers(3, 20), 0);

    Shop::SetUnlockedVehciles({1});
    Shop::SetUnlockedLevels(AllLevels());
    std::set<int> levels;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(Offer(6));
        levels.insert(Shop::TrialPlayLevel());
    }
    std::vector<int> all = AllLevels();
    EXPECT_EQ(levels, std::set<int>(all.begin(), all.end()));
}

TEST_F(TrialPlay, AcceptingPlaysOneRunOfTheOfferThenTheSelectionIsBack) {
    ASSERT_TRUE(Offer(3));
    int level = Shop::TrialPlayLevel(), vehicle = Shop::TrialPlayVechile();
    const std::string offered = M().trialPlayVechileName->text;
    ads->ready = false;  // no video at acceptance: nothing happens
    ASSERT_TRUE(Tap("TrialPlayOkButton"));
    EXPECT_FALSE(LogContains("ShowRewardedAd location=TrialPlay"));
    EXPECT_TRUE(Shown("popupTrialPlay"));
    ads->ready = true;
    ads->pays = false;  // closed early: no reward, the popup stays
    ASSERT_TRUE(Tap("TrialPlayOkButton"));
    EXPECT_FALSE(Shop::isTrailPlay());
    EXPECT_TRUE(Shown("popupTrialPlay"));
    EXPECT_TRUE(LogContains("ShowRewardedAd location=TrialPlay"));

    ads->pays = true;
    ASSERT_TRUE(Tap("TrialPlayOkButton"));
    EXPECT_TRUE(Shop::isTrailPlay());
    Reloaded();
    EXPECT_EQ(BuiltLevel(), level);
    EXPECT_EQ(BuiltVehicle(), vehicle);
    // The start menu says the run is a trial, and of what.
    EXPECT_TRUE(Shown("trialBadge"));
    EXPECT_EQ(TextOf("trialBadgeText"), "TRIAL RUN: " + offered + " on Level " + std::to_string(level));
    M().OnReloadButton();  // a reload during the trial keeps it
    Reloaded();
    EXPECT_EQ(BuiltVehicle(), vehicle);

    M().OnStartPlayButton();
    M().OnGameOver();  // the run reached its result
    EXPECT_FALSE(Shop::isTrailPlay());
    M().OnFinishRetryButton();
    Reloaded();
    EXPECT_EQ(BuiltLevel(), 1);
    EXPECT_EQ(BuiltVehicle(), 1);
    EXPECT_FALSE(Shown("trialBadge"));
    EXPECT_EQ(Shop::UnlockedVehciles(), std::vector<int>{1});  // nothing was unlocked
}

TEST_F(TrialPlay, SkippingReloadsTheSelectionAndAsksForTheInterstitial) {
    ASSERT_TRUE(Offer(3));
    logLines.clear();
    ASSERT_TRUE(Tap("TrialPlaySkipButton"));
    EXPECT_FALSE(Shop::isTrailPlay());
    EXPECT_TRUE(LogContains("ShowInterstitial ad_unit_name=level"));
    Reloaded();
    EXPECT_FALSE(Shown("popupTrialPlay"));
    EXPECT_EQ(BuiltVehicle(), 1);

    ads->ready = false;  // no video at offer time: no offer, even on the third run
    EXPECT_FALSE(Offer(3));
}

}  // namespace
}  // namespace kovra::test
