/*
 * Checks how player progress and settings are saved and read back through static accessors, with
 * PreferenceStore holding the values between them. Tests write through a setter, or put a raw
 * number straight under a key, then compare what the getters return. A restart in the middle of a
 * test shows which values outlive the running game. The integer-list conversion is tested on plain
 * text, with rejected pieces counted from the captured log lines.
 */
#include <climits>

#include "GameWorld.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/SoundManager.h"

namespace kovra::test {
namespace {

using Shop = MyShopManager;
using Ints = std::vector<int>;

// Adds nothing to GameWorld; the subclass gives these tests a suite name of their own.
class Profile : public GameWorld {};

TEST_F(Profile, EmptyStoreReadsTheFirstStartProfileAndWritesNothing) {
    EXPECT_EQ(Shop::PlayerCoin(), 1000);
    EXPECT_EQ(Shop::SelectedLevel(), 1);
    EXPECT_EQ(Shop::SelectedVehcile(), 1);
    EXPECT_EQ(Shop::ShopCurrentTab(), 1);
    EXPECT_EQ(Shop::UnlockedLevels(), Ints{1});
    EXPECT_EQ(Shop::UnlockedVehciles(), Ints{1});
    EXPECT_FALSE(Shop::isTrailPlay());
    EXPECT_EQ(Shop::TrialPlayVechile(), 1);
    EXPECT_EQ(Shop::TrialPlayLevel(), 1);
    EXPECT_EQ(Shop::PlayCount(), 0);
    EXPECT_EQ(MyLevelManager::SelectedCam(), "Back");
    EXPECT_FALSE(MyLevelManager::IsTutorialFinished());
    // This default is true, unlike the two flags checked as false above, so one shared false
    // fallback for missing keys would fail.
    EXPECT_TRUE(MyLevelManager::ShowShop());
    EXPECT_TRUE(SoundManager::SoundEnabled());
    EXPECT_TRUE(PreferenceStore::Dump().empty());  // reads never write the default back
}

TEST_F(Profile, IntegerListCodec) {
    struct Encode {
        Ints values;
        const char* text;
    };
    for (const Encode& c : {Encode{{1, 3}, "1 3"}, Encode{{}, ""}, Encode{{7}, "7"}, Encode{{2, 2, -4}, "2 2 -4"},
                            Encode{{INT_MIN, INT_MAX}, "-2147483648 2147483647"}})
        EXPECT_EQ(Shop::GetStringFromInts(c.values), c.text);

    struct Decode {
        const char* text;
        Ints values;
        size_t errors;  // pieces that failed, each reported
    };
    // A failed piece is dropped and the rest is kept: "1 x 3" splits at the spaces into 1, x and
    // 3, gives {1, 3} and counts one error. Empty pieces, as between two spaces, are no error.
    const Decode cases[] = {
        {"1  3 ", {1, 3}, 0},
        {"1 x 3", {1, 3}, 1},
        {"2 2", {2, 2}, 0},
        {"-4", {-4}, 0},
        {"+5", {5}, 0},
        {"", {}, 0},
        {"   ", {}, 0},
        {"\t6\n", {6}, 0},  // surrounding white space of a piece is accepted
        {"2147483647 -2147483648", {INT_MAX, INT_MIN}, 0},
        {"2147483648 1", {1}, 1},  // just past the 32-bit range: skipped, not wrapped
        {"-2147483649", {}, 1},
        {"99999999999999999999999 4", {4}, 1},
        {"--1 +-2 1.5 0x10 3a", {}, 5},
        {"1\t3", {}, 1},  // only a space separates
    };
    for (const Decode& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Cleared per case, since the counts below must not include errors from the cases before.
        logLines.clear();
        EXPECT_EQ(Shop::GetIntsFromString(c.text), c.values);
        EXPECT_EQ(LogCount("Value in string was not an int."), c.errors);
        EXPECT_EQ(ErrorLines().size(), 2 * c.errors);  // the line and the failure itself
    }
}

TEST_F(Profile, StoredFlagsReadTrueOnlyForOne) {
    struct Flag {
        const char* key;
        bool (*read)();
    };
    const Flag flags[] = {{"isTrailPlay", &Shop::isTrailPlay},
                          {"IsTutorialFinished", &MyLevelManager::IsTutorialFinished},
                          {"ShowShop", &MyLevelManager::ShowShop},
                          {"SoundEnabled", &SoundManager::SoundEnabled}};
    for (const Flag& f : flags) {
        // The raw numbers go in past the setters; 2 and -1 show that a flag is compared with 1
        // rather than tested for non-zero.
        for (int stored : {1, 0, 2, -1, INT_MAX}) {
            PreferenceStore::SetInt(f.key, stored);
            EXPECT_EQ(f.read(), stored == 1) << f.key << "=" << stored;
        }
    }
}

TEST_F(Profile, EveryWriteIsVisibleAtOnceAndAfterAnImmediateRestart) {
    // Each value written here differs from its first-start default, so a getter that fell back to
    // the default would be caught.
    Shop::SetPlayerCoin(4321);
    Shop::SetSelectedLevel(3);
    Shop::SetSelectedVehcile(4);
    Shop::SetShopCurrentTab(0);
    Shop::SetUnlockedLevels({1, 3});
    Shop::SetUnlockedVehciles({});  // owned nothing: not the default "1"
    Shop::SetIsTrailPlay(true);
    Shop::SetTrialPlayVechile(5);
    Shop::SetTrialPlayLevel(6);
    Shop::SetPlayCount(7);
    MyLevelManager::SetSelectedCam("Wide");
    MyLevelManager::SetIsTutorialFinished(true);
    MyLevelManager::SetShowShop(false);
    SoundManager::SetSoundEnabled(false);

    auto check = [] {
        EXPECT_EQ(Shop::PlayerCoin(), 4321);
        EXPECT_EQ(Shop::SelectedLevel(), 3);
        EXPECT_EQ(Shop::SelectedVehcile(), 4);
        EXPECT_EQ(Shop::ShopCurrentTab(), 0);
        EXPECT_EQ(Shop::UnlockedLevels(), (Ints{1, 3}));
        EXPECT_EQ(Shop::UnlockedVehciles(), Ints{});
        EXPECT_TRUE(Shop::isTrailPlay());
        EXPECT_EQ(Shop::TrialPlayVechile(), 5);
        EXPECT_EQ(Shop::TrialPlayLevel(), 6);
        EXPECT_EQ(Shop::PlayCount(), 7);
        EXPECT_EQ(MyLevelManager::SelectedCam(), "Wide");
        EXPECT_TRUE(MyLevelManager::IsTutorialFinished());
        EXPECT_FALSE(MyLevelManager::ShowShop());
        EXPECT_FALSE(SoundManager::SoundEnabled());
    };
    check();
    // No frame runs between the writes and this restart, so a value held back for a later frame
    // would be lost.
    Restart();
    SCOPED_TRACE("after restart");
    check();
}

TEST_F(Profile, CountersStopAtTheIntLimitInsteadOfWrapping) {
    Shop::SetPlayerCoin(INT_MAX - 50);
    // INT_MAX - 50 + 100 is 50 past the limit; the sum is held at INT_MAX, and the call returns
    // the new balance.
    EXPECT_EQ(Shop::AddPlayerCoin(100), INT_MAX);
    EXPECT_EQ(Shop::AddPlayerCoin(10000), INT_MAX);
    EXPECT_EQ(Shop::AddPlayerCoin(-100), INT_MAX - 100);  // purchases still take their price
    Shop::SetPlayCount(INT_MAX);
    EXPECT_EQ(Shop::IncreasePlayCount(), INT_MAX);
    Restart();
    EXPECT_EQ(Shop::PlayerCoin(), INT_MAX - 100);
    EXPECT_EQ(Shop::PlayCount(), INT_MAX);
}

}  // namespace
}  // namespace kovra::test
