// The shop panel of the level scene and the player's stored profile behind it. The panel lists
// every level and every vehicle in two tabs, selects owned items, sells locked ones for strictly
// more coins than their price and, on closing, has the controller rebuild the scene from the new
// selection. The profile accessors read PreferenceStore afresh on every call and every write
// saves at once; nothing is cached. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace kovra {

class LevelItem;
class VehcileItem;

class MyShopManager : public Component {
public:
    static inline MyShopManager* instance = nullptr;  // the scene's shop, set when created

    // Purchase kinds; also the stored tab values.
    static constexpr int BUYING_TYPE_LEVEL = 0;
    static constexpr int BUYING_TYPE_VEHCILE = 1;

    // ---- authored ----
    ObjectRef LevelItemHolder;
    ObjectRef VechileItemHolder;
    Ref<Text> TitleText;
    Ref<Text> PlayerCoinText;
    ObjectRef LevelTab;
    ObjectRef VehcileTab;
    ObjectRef LevelButton;    // with an Outline marking the open tab
    ObjectRef VehcileButton;  // with an Outline marking the open tab
    ObjectRef popupNotEnoughCoinVideoAds;
    ObjectRef popupNotEnoughCoin;
    ObjectRef popupConfirmBuy;
    // Optional: the popups' messages, filled with the item and its price as they open.
    Ref<Text> ConfirmBuyText;
    Ref<Text> NotEnoughCoinText;
    TemplateRef shopVechileItemPrefab;
    TemplateRef shopLevelItemPrefab;

    static constexpr int DEFAULT_PLAYER_COIN = 1000;

    // Profile accessors. Reads never write the default back.
    static int PlayerCoin();
    static void SetPlayerCoin(int value);
    static int SelectedLevel();
    static void SetSelectedLevel(int value);
    static int SelectedVehcile();
    static void SetSelectedVehcile(int value);
    static int ShopCurrentTab();
    static void SetShopCurrentTab(int value);
    static std::vector<int> UnlockedLevels();  // a fresh copy; a stored empty text is an empty list
    static void SetUnlockedLevels(const std::vector<int>& values);
    static std::vector<int> UnlockedVehciles();
    static void SetUnlockedVehciles(const std::vector<int>& values);
    static bool isTrailPlay();  // true only for a stored 1
    static void SetIsTrailPlay(bool value);
    static int TrialPlayVechile();
    static void SetTrialPlayVechile(int value);
    static int TrialPlayLevel();
    static void SetTrialPlayLevel(int value);
    static int PlayCount();
    static void SetPlayCount(int value);

    // Counter updates that stop at the int limits instead of wrapping: a wrapped balance or play
    // count would turn a long-time player's progress negative. They return the stored value.
    static int AddPlayerCoin(int delta);
    static int IncreasePlayCount();
    static int SaturatingAdd(int a, int b);

    // Integer-list text: decimal values separated by one space. The decoder splits at spaces
    // (empty pieces dropped) and skips, with an error line, any piece that is not a decimal int
    // within the 32-bit signed range.
    static std::string GetStringFromInts(const std::vector<int>& values);
    static std::vector<int> GetIntsFromString(const std::string& text);

    static bool Contains(const std::vector<int>& values, int value);
    // Height of a row holder for n rows: 200 x the even-rounded (n / 2 + 1.5), n / 2 in whole rows.
    static float HolderHeight(int rows);

    // ---- screen ----
    void SetupGUI();   // builds every row, once per scene load
    void UpdateGUI();  // tab, highlights, locks and the coin display from the profile
    void OnLevelTabButton();
    void OnVehcileTabButton();
    // The start menu's SHOP button: shows the panel on the stored tab.
    void OnOpenShop();

    // ---- buying ----
    void OnLevelButton(LevelItem& row);
    void OnVehcileButton(VehcileItem& row);
    void OnConfirmBuy();
    void OnCancelBuy();           // the confirmation popup's cancel button
    void OnCloseNotEnoughCoin();  // the not-enough popup's button
    void OnVideoRewarded();       // unlocks the pending item for free
    void OnConfirmVideoAds();
    void OnNextButton();
    void OnCloseShop();
    void ResetActiveRagdoll();

    // The pending purchase, for the bot and tests.
    int BuyingType() const { return buyingType; }
    int BuyingItemNo() const { return buyingItemNo; }
    int BuyingCoins() const { return buyingCoins; }
    bool RowsBuilt() const { return rowsBuilt; }

    static void DeclareHandlers(HandlerList<MyShopManager>& h);
    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }

private:
    // A tap on a row of either kind: select when owned, else the not-enough or confirm popup.
    void OnRowTapped(int type, int no, const std::string& name, int coins);

    int buyingType = BUYING_TYPE_LEVEL;
    int buyingItemNo = 0;
    int buyingCoins = 0;
    bool rowsBuilt = false;
};

}  // namespace kovra
