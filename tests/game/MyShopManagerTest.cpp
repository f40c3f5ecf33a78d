/*
 * These tests drive the shop panel of the level scene through real button taps and direct calls to
 * its handlers, then check the screen and the stored preferences. ShopScreen opens the panel and
 * finds the built rows by number, and the tests build on those helpers. Balance, owned items,
 * selections and the current tab are read and written through static calls, so a test can prepare
 * them before or after the panel opens. The order matters: rows can be looked up after Open() has
 * built them. The purchase test also reads the settings database through its own connection, to
 * see what has been committed.
 */
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraGame/Scripts/VehcileItem.h"
#include "engine/services/PreferenceStorage.h"
#include "platform/ui.h"

namespace kovra::test {
namespace {

using Shop = MyShopManager;
using Ints = std::vector<int>;

// The level scene with the shop opened from the start menu's SHOP button and its rows built.
class ShopScreen : public LevelSceneWorld {
protected:
    void SetUp() override {
        LevelSceneWorld::SetUp();
        // The panel has to start hidden, otherwise the check in Open() that it is shown would not
        // prove that the button opened it.
        ASSERT_FALSE(Shown("ShopPanel"));
    }

    void Open() {
        ASSERT_TRUE(Tap("ShopButton"));
        Step();  // the panel's first active frame builds the rows
        ASSERT_TRUE(Shown("ShopPanel"));
        ASSERT_TRUE(shop().RowsBuilt());
    }

    Shop& shop() { return *Shop::instance; }

    // Collects the holder's children that carry a Row component, in child order. Children waiting
    // to be destroyed are skipped, because they can still hang under the holder until their
    // removal is carried out.
    template <class Row>
    std::vector<Row*> Rows(const char* holder) {
        std::vector<Row*> rows;
        for (Object* child : FindObject(holder)->Children())
            if (Row* r = child->GetComponent<Row>(); r && !child->IsDestroyPending()) rows.push_back(r);
        return rows;
    }
    std::vector<LevelItem*> LevelRows() { return Rows<LevelItem>("LevelItemHolder"); }
    std::vector<VehcileItem*> VehicleRows() { return Rows<VehcileItem>("VechileItemHolder"); }

    // Finds a row by its item number, not its position. A missing number records a failure and
    // hands back the first row, so the caller still gets a valid reference; this needs at least
    // one built row.
    LevelItem& LevelRow(int no) {
        for (LevelItem* r : LevelRows())
            if (r->levelNo == no) return *r;
        ADD_FAILURE() << "no row for level " << no;
        return *LevelRows().front();
    }
    // Same lookup for vehicles, with the same fallback to the first row and the same need for a
    // non-empty list.
    VehcileItem& VehicleRow(int no) {
        for (VehcileItem* r : VehicleRows())
            if (r->vehcileNo == no) return *r;
        ADD_FAILURE() << "no row for vehicle " << no;
        return *VehicleRows().front();
    }

    // Reads the object's own active flag, not that of its parents, so rows on the hidden tab can
    // be checked too. An empty reference counts as off.
    static bool On(const ObjectRef& o) { return o.Get() && o.Get()->ActiveSelf(); }
    static bool LockShown(const ShopItem& r) {
        return On(r.lockIcon) && On(r.Coin) && r.CoinText->GetObject().ActiveSelf();
    }
    // Not the plain opposite of LockShown: a row with its lock icon gone but its coin still
    // showing fails both checks, so a half-updated row is noticed.
    static bool LockHidden(const ShopItem& r) {
        return !On(r.lockIcon) && !On(r.Coin) && !r.CoinText->GetObject().ActiveSelf();
    }

    int PriceOfLevel(int no) { return LevelRow(no).coins; }
};

TEST_F(ShopScreen, HolderHeightRoundsHalvesToEven) {
    // Indexed by row count. Zero to three rows give 400, and each further step of 400 comes at 4,
    // 8 and 12 rows, so nine rows need 1200. An empty list still keeps one step of height.
    const float expected[] = {400, 400, 400, 400, 800, 800, 800, 800, 1200, 1200, 1200, 1200, 1600};
    for (int n = 0; n <= 12; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Shop::HolderHeight(n), expected[n]);
    }
}

TEST_F(ShopScreen, AFreshProfileShowsTheFirstItemsOwnedAndSelectedAndTheRestLockedWithPrices) {
    Open();
    const MyLevelManager& level = *MyLevelManager::instance;
    // Equal counts must hold before the loops below, which use the same index for the rows and the
    // templates.
    ASSERT_EQ(LevelRows().size(), level.levelPrefabList.size());
    ASSERT_EQ(VehicleRows().size(), level.truckAndRagdollPrefabList.size());
    // Rows follow the template lists, carry their numbers, names, prices and pictures.
    for (size_t i = 0; i < VehicleRows().size(); ++i) {
        const VehcileItem& r = *VehicleRows()[i];
        const TruckAndRagdoll* t = level.truckAndRagdollPrefabList[i].GetComponent<TruckAndRagdoll>();
        SCOPED_TRACE(t->vechileName);
        EXPECT_EQ(r.vehcileNo, t->vehcileNo);
        EXPECT_EQ(r.VehcileText->text, t->vechileName);
        EXPECT_EQ(r.CoinText->text, std::to_string(t->coins));
        EXPECT_EQ(r.thumbnail->picture, t->thumbnail);
        EXPECT_EQ(r.GetObject().LocalScale(), (Vec3{1, 1, 1}));
        // Item number 1 is the one a fresh profile owns and has selected; it must show its
        // selection mark and no lock, while every other row shows the lock, the coin and the
        // price.
        bool first = r.vehcileNo == 1;
        EXPECT_EQ(On(r.BackSelected), first);
        EXPECT_TRUE(first ? LockHidden(r) : LockShown(r));
    }
    for (size_t i = 0; i < LevelRows().size(); ++i) {
        const LevelItem& r = *LevelRows()[i];
        const Level* t = level.levelPrefabList[i].GetComponent<Level>();
        SCOPED_TRACE(t->levelName);
        // The row reads the number, never the level's name.
        EXPECT_EQ(r.LevelText->text, "Level " + std::to_string(t->levelNo));
        EXPECT_EQ(r.levelName, t->levelName);
        bool first = r.levelNo == 1;
        EXPECT_EQ(On(r.BackSelected), first);
        EXPECT_TRUE(first ? LockHidden(r) : LockShown(r));
    }
    // The vehicle tab opens the very first time; the holders follow the row counts.
    EXPECT_TRUE(Shown("VehcileTab"));
    EXPECT_FALSE(Shown("LevelTab"));
    EXPECT_EQ(shop().TitleText->text, "Select Vehcile");
    EXPECT_EQ(shop().PlayerCoinText->text, "1000");
    auto height = [&](const char* holder) { return FindObject(holder)->GetComponent<RectTransform>()->sizeDelta.y; };
    EXPECT_EQ(height("VechileItemHolder"), Shop::HolderHeight(static_cast<int>(VehicleRows().size())));
    EXPECT_EQ(height("LevelItemHolder"), Shop::HolderHeight(static_cast<int>(LevelRows().size())));
}

// On landscape screens (where the nine rows of each tab sit in three squeezed columns) every row's
// text is drawn at least 20 reference units tall, and no taller than its box.
TEST_F(ShopScreen, RowTextsStayReadableAndInsideTheirBoxesOnLandscapeScreens) {
    const std::pair<int, int> shapes[] = {{1280, 720}, {1920, 1080}, {1024, 768}};
    for (auto [w, h] : shapes) {
        // The size is set before the scene is loaded again, so the canvas and the rows are laid
        // out for this shape. The reload also brings back a closed panel for Open().
        engine->SetScreenSize(w, h);
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        Open();
        // Screen pixels per reference unit. Font sizes are in reference units while ScreenRect is
        // compared in pixels, so both limits below are taken in pixels.
        const float unit = FindObject("Canvas")->GetComponent<Canvas>()->ScaleFactor();
        for (const char* holder : {"LevelItemHolder", "VechileItemHolder"}) {
            std::vector<Text*> texts;
            // The true argument includes inactive objects; without it the texts of the tab that is
            // not showing would be left out.
            FindObject(holder)->GetComponentsInChildren<Text>(texts, true);
            ASSERT_FALSE(texts.empty()) << holder;
            for (Text* text : texts) {
                // As the renderer draws it: its size times every vertical scale from the canvas down.
                float pixels = text->fontSize * unit;
                // A font size of 40 under one parent scaled to 0.5 counts as 20 units, just enough
                // to pass. The absolute value keeps a mirrored parent from turning the height
                // negative.
                for (const Object* o = &text->GetObject(); o; o = o->Parent()) pixels *= std::fabs(o->LocalScale().y);
                const float box = text->GetObject().GetComponent<RectTransform>()->ScreenRect().height;
                const std::string where =
                    std::to_string(w) + "x" + std::to_string(h) + " " + holder + " " + text->GetObject().Name();
                EXPECT_GE(pixels, 20 * unit) << where;
                // Half a pixel of slack absorbs rounding in the layout.
                EXPECT_LE(pixels, box + 0.5f) << where;
            }
        }
    }
}

TEST_F(ShopScreen, TabsSwitchPagesTitleAndOutlineAndAnUnknownStoredTabLeavesThemAsTheyAre) {
    auto outline = [&](const char* button) { return FindObject(button)->GetComponent<Outline>()->Enabled(); };
    Open();
    ASSERT_TRUE(Tap("LevelTabButton"));
    EXPECT_EQ(Shop::ShopCurrentTab(), Shop::BUYING_TYPE_LEVEL);
    EXPECT_TRUE(Shown("LevelTab"));
    EXPECT_FALSE(Shown("VehcileTab"));
    EXPECT_TRUE(outline("LevelTabButton"));
    EXPECT_FALSE(outline("VehcileTabButton"));
    EXPECT_EQ(shop().TitleText->text, "Select Level");

    Shop::SetShopCurrentTab(5);
    // Storing a tab number does not redraw the panel by itself here, so the refresh is called by
    // hand. The level page has to stay up because 5 matches neither tab.
    shop().UpdateGUI();
    EXPECT_TRUE(Shown("LevelTab"));
    EXPECT_FALSE(Shown("VehcileTab"));
    EXPECT_EQ(shop().TitleText->text, "Select Level");
    EXPECT_EQ(shop().PlayerCoinText->text, "1000");  // the rest still refreshes
}

TEST_F(ShopScreen, BuyingNeedsStrictlyMoreCoinsThanThePrice) {
    Open();
    int price = PriceOfLevel(3);
    ASSERT_GT(price, 0);
    Shop::SetPlayerCoin(price);
    shop().OnLevelButton(LevelRow(3));
    EXPECT_TRUE(Shown("popupNotEnoughCoin"));
    EXPECT_FALSE(Shown("popupConfirmBuy"));
    // The popup says why a balance equal to the price is not enough.
    EXPECT_EQ(shop().NotEnoughCoinText->text, "Level 3 needs\nmore than " + std::to_string(price) + " coins.");
    EXPECT_EQ(Shop::UnlockedLevels(), Ints{1});
    // A refused purchase must leave the balance as well as the owned list untouched.
    EXPECT_EQ(Shop::PlayerCoin(), price);
    ASSERT_TRUE(Tap("NotEnoughCoinOkButton"));
    EXPECT_FALSE(Shown("popupNotEnoughCoin"));

    // One coin above the price is the smallest balance that buys, and price + 1 - price leaves the
    // 1 coin expected below.
    Shop::SetPlayerCoin(price + 1);
    // The panel opened on the vehicle tab, so the level page must be brought up before its row can
    // be tapped. The direct OnLevelButton call above needs no visible row.
    ASSERT_TRUE(Tap("LevelTabButton"));
    ASSERT_TRUE(Tap(LevelRow(3).GetObject().Name()));  // a real tap on the row
    ASSERT_TRUE(Shown("popupConfirmBuy"));
    EXPECT_EQ(shop().ConfirmBuyText->text, "Buy Level 3\nfor " + std::to_string(price) + " coins?");
    EXPECT_EQ(shop().BuyingType(), Shop::BUYING_TYPE_LEVEL);
    EXPECT_EQ(shop().BuyingItemNo(), 3);
    EXPECT_EQ(shop().BuyingCoins(), price);
    ASSERT_TRUE(Tap("ConfirmBuyButton"));
    EXPECT_FALSE(Shown("popupConfirmBuy"));
    EXPECT_EQ(Shop::PlayerCoin(), 1);
    // Owned numbers are stored as one string separated by spaces, with the new number after those
    // already owned.
    EXPECT_EQ(PreferenceStore::GetString("UnlockedLevels", ""), "1 3");
    EXPECT_EQ(Shop::SelectedLevel(), 3);
    EXPECT_EQ(Shop::SelectedVehcile(), 1);
    EXPECT_TRUE(LogContains("OnConfirmBuy buyingType=0 buyingItemNo=3 buyingCoins=" + std::to_string(price)));
    EXPECT_TRUE(LockHidden(LevelRow(3)));
    EXPECT_TRUE(On(LevelRow(3).BackSelected));
    EXPECT_FALSE(On(LevelRow(1).BackSelected));
    EXPECT_EQ(shop().PlayerCoinText->text, "1");
}

TEST_F(ShopScreen, AVehiclePurchaseSelectsTheVehicleAndLeavesTheLevelAlone) {
    Open();
    // Level 2 differs from the starting selection, so a vehicle purchase that wrote to the level's
    // keys or reset them would show up below.
    Shop::SetSelectedLevel(2);
    Shop::SetUnlockedLevels({1, 2});
    int price = VehicleRow(2).coins;
    Shop::SetPlayerCoin(price + 500);
    shop().OnVehcileButton(VehicleRow(2));
    ASSERT_TRUE(Shown("popupConfirmBuy"));
    EXPECT_EQ(shop().ConfirmBuyText->text,
              "Buy " + VehicleRow(2).vehcileName + "\nfor " + std::to_string(price) + " coins?");
    shop().OnConfirmBuy();
    EXPECT_EQ(Shop::UnlockedVehciles(), (Ints{1, 2}));
    EXPECT_EQ(Shop::SelectedVehcile(), 2);
    EXPECT_EQ(Shop::SelectedLevel(), 2);
    EXPECT_EQ(Shop::UnlockedLevels(), (Ints{1, 2}));
    EXPECT_EQ(Shop::PlayerCoin(), 500);
    // Back in the start menu, the HUD's coin count is the balance after the purchase.
    ASSERT_TRUE(Tap("ShopCloseButton"));
    EXPECT_EQ(M().PlayerCoinText->text, "500");
}

TEST_F(ShopScreen, TappingAnOwnedRowSelectsItWithoutCoins) {
    Shop::SetUnlockedVehciles({1, 2});
    // With no coins at all, a row wrongly treated as a purchase would bring up the
    // not-enough-coins popup.
    Shop::SetPlayerCoin(0);
    Open();
    ASSERT_TRUE(Tap(VehicleRow(2).GetObject().Name()));
    EXPECT_EQ(Shop::SelectedVehcile(), 2);
    EXPECT_EQ(Shop::PlayerCoin(), 0);
    EXPECT_FALSE(Shown("popupConfirmBuy"));
    EXPECT_FALSE(Shown("popupNotEnoughCoin"));
    EXPECT_TRUE(On(VehicleRow(2).BackSelected));
    EXPECT_FALSE(On(VehicleRow(1).BackSelected));
}

TEST_F(ShopScreen, PopupsAreModalAndCancelBuysNothing) {
    Shop::SetPlayerCoin(1000000);
    Open();
    ASSERT_TRUE(Tap(VehicleRow(2).GetObject().Name()));
    ASSERT_TRUE(Shown("popupConfirmBuy"));
    // The row behind the popup, the tabs and the close button do not react.
    Tap(VehicleRow(3).GetObject().Name());
    // The results of these taps are not asserted; what counts is the state afterwards. If one got
    // through, the pending item, the tab or the panel would have changed.
    Tap("LevelTabButton");
    Tap("ShopCloseButton");
    EXPECT_EQ(shop().BuyingItemNo(), 2);
    EXPECT_EQ(Shop::ShopCurrentTab(), Shop::BUYING_TYPE_VEHCILE);
    EXPECT_TRUE(Shown("ShopPanel"));
    ASSERT_TRUE(Tap("CancelBuyButton"));
    EXPECT_FALSE(Shown("popupConfirmBuy"));
    EXPECT_EQ(Shop::UnlockedVehciles(), Ints{1});
    EXPECT_EQ(Shop::PlayerCoin(), 1000000);
}

TEST_F(ShopScreen, NextWalksFromTheLevelTabToTheVehicleTabAndThenClosesAndRebuilds) {
    Shop::SetUnlockedLevels({1, 2});
    Shop::SetUnlockedVehciles({1, 2});
    // A non-zero ragdoll slot is stored first, so that the reset to 0 after closing can be told
    // from a value that was never touched.
    PreferenceStore::SetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY, 1);
    Open();
    ASSERT_TRUE(Tap("LevelTabButton"));
    ASSERT_TRUE(Tap(LevelRow(2).GetObject().Name()));
    ASSERT_TRUE(Tap("ShopNextButton"));
    EXPECT_EQ(Shop::ShopCurrentTab(), Shop::BUYING_TYPE_VEHCILE);
    EXPECT_TRUE(Shown("VehcileTab"));
    EXPECT_TRUE(Shown("ShopPanel"));
    ASSERT_TRUE(Tap(VehicleRow(2).GetObject().Name()));

    ASSERT_TRUE(Tap("ShopNextButton"));
    // Gives the scene a frame after the rebuild, so that the replaced level has left its holder
    // before the children are counted.
    Step();
    EXPECT_FALSE(Shown("ShopPanel"));
    // The default of -1 separates a stored 0 from a missing key.
    EXPECT_EQ(PreferenceStore::GetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY, -1), 0);
    MyLevelManager& m = *MyLevelManager::instance;
    EXPECT_EQ(m.currentState, MyLevelManager::State::START);
    ASSERT_TRUE(m.currentLevelObject);
    EXPECT_EQ(m.currentLevelObject->levelNo, 2);
    ASSERT_TRUE(m.CurrentTruckAndRagdoll());
    EXPECT_EQ(m.CurrentTruckAndRagdoll()->GetComponent<TruckAndRagdoll>()->vehcileNo, 2);
    EXPECT_EQ(FindObject("LevelHolder")->ChildCount(), 1u);  // the old level is gone
    EXPECT_TRUE(Shown("StartMenu"));

    // Opened again: the rows are not built a second time, only refreshed.
    size_t rows = VehicleRows().size();
    Open();
    EXPECT_EQ(VehicleRows().size(), rows);
    EXPECT_TRUE(On(VehicleRow(2).BackSelected));
}

// Every key of the settings file as another process (the next start after a kill) reads it.
std::map<std::string, std::string> OnDisk(const std::string& path) {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    // A separate read-only connection sees committed data and none of the game's pending writes.
    // If the file cannot be opened or queried, the map comes back empty.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(st);
    }
    // SQLite can hand out a handle even when opening fails, so the close stands outside the
    // success branch.
    sqlite3_close(db);
    return out;
}

// A kill can stop the game between any two commits, so every committed state is one the next start
// may find: each must hold the purchase whole (owned, paid and selected) or not at all.
TEST_F(ShopScreen, APurchaseReachesTheDiskWholeOrNotAtAll) {
    struct Case {
        int type;
        const char* owned;
        const char* selected;
    };
    for (Case c : {Case{Shop::BUYING_TYPE_LEVEL, "UnlockedLevels", "SelectedLevel"},
                   Case{Shop::BUYING_TYPE_VEHCILE, "UnlockedVehciles", "SelectedVehcile"}}) {
        SCOPED_TRACE(c.owned);
        Open();
        // Both passes start from the same balance, so the expected remainder is 100000 minus the
        // price, whatever the first pass spent.
        Shop::SetPlayerCoin(100000);
        bool level = c.type == Shop::BUYING_TYPE_LEVEL;
        int price = level ? PriceOfLevel(2) : VehicleRow(2).coins;
        if (level) shop().OnLevelButton(LevelRow(2));
        else shop().OnVehcileButton(VehicleRow(2));
        ASSERT_TRUE(Shown("popupConfirmBuy"));

        std::string file = (dataFolder / "settings.db").string();
        // The first entry is the state before the purchase. The hook adds one snapshot per commit,
        // so two entries mean that at least one commit took place.
        std::vector<std::map<std::string, std::string>> states{OnDisk(file)};
        PreferenceStorage::SetAfterCommit([&] { states.push_back(OnDisk(file)); });
        shop().OnConfirmBuy();
        // The hook holds references to this pass's locals, so it must be removed before they go
        // out of scope.
        PreferenceStorage::SetAfterCommit(nullptr);
        ASSERT_GE(states.size(), 2u) << "the purchase was never saved";
        for (size_t i = 0; i < states.size(); ++i) {
            SCOPED_TRACE("committed state " + std::to_string(i));
            auto& v = states[i];
            // Indexing the map turns a missing key into an empty string, which counts as not yet
            // bought.
            bool owned = v[c.owned] == "1 2";
            bool paid = v["PlayerCoin"] == std::to_string(100000 - price);
            bool selected = v[c.selected] == "2";
            // A snapshot with the coins taken but the owned list still "1" fails here, since the
            // three flags have to agree.
            EXPECT_TRUE((owned && paid && selected) || (!owned && !paid && !selected))
                << "owned " << owned << ", paid " << paid << ", selected " << selected;
        }
        // Needed beside the loop, which would also accept a run where no commit ever contained the
        // purchase.
        EXPECT_EQ(states.back()[c.owned], "1 2");
        // Returns to the start menu, where the next pass finds the button that Open() taps.
        ASSERT_TRUE(Tap("ShopCloseButton"));
    }
}

TEST_F(ShopScreen, AFreeUnlockByVideoTakesNoCoins) {
    Open();
    Shop::SetPlayerCoin(1000000);
    shop().OnVehcileButton(VehicleRow(3));
    // Cancelling closes the offer but keeps vehicle 3 as the pending item, and that is the one the
    // video reward unlocks and selects.
    shop().OnCancelBuy();
    shop().OnVideoRewarded();
    EXPECT_EQ(Shop::UnlockedVehciles(), (Ints{1, 3}));
    EXPECT_EQ(Shop::SelectedVehcile(), 3);
    EXPECT_EQ(Shop::PlayerCoin(), 1000000);
}

}  // namespace
}  // namespace kovra::test
