// The shop's buying: a tap on an owned row selects it, a tap on a locked row opens the
// confirmation when the balance is strictly above the price (the not-enough popup otherwise),
// confirming pays and unlocks and selects the item, and closing the shop has the controller
// rebuild the scene from the new selection with the vehicle's first ragdoll.
#include <string>

#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/VehcileItem.h"

namespace kovra {

namespace {

void Show(const ObjectRef& object, bool shown) {
    // An unset or vanished object is skipped, so a scene may leave out a popup.
    if (Object* o = object.Get()) o->SetActive(shown);
}

void SetText(const Ref<Text>& text, const std::string& value) {
    if (Text* t = text.Get()) t->text = value;
}

// Appends k through the stored text form, as the profile keeps it.
std::vector<int> WithUnlocked(const std::vector<int>& owned, int k) {
    // With owned {1, 3} and k = 4 the text "1 3 4" is decoded to {1, 3, 4}. An empty list gives "
    // 4", whose empty first piece the decoder drops, leaving {4}. Nothing here checks whether k is
    // already present.
    return MyShopManager::GetIntsFromString(MyShopManager::GetStringFromInts(owned) + " " + std::to_string(k));
}

// Unlocks and selects in one save; a caller holding a Together adds its own writes to that save.
void UnlockAndSelect(int type, int no) {
    PreferenceStore::Together together;
    if (type == MyShopManager::BUYING_TYPE_LEVEL) {
        MyShopManager::SetUnlockedLevels(WithUnlocked(MyShopManager::UnlockedLevels(), no));
        MyShopManager::SetSelectedLevel(no);
    } else if (type == MyShopManager::BUYING_TYPE_VEHCILE) {
        MyShopManager::SetUnlockedVehciles(WithUnlocked(MyShopManager::UnlockedVehciles(), no));
        MyShopManager::SetSelectedVehcile(no);
    }
}

}  // namespace

void MyShopManager::OnLevelButton(LevelItem& row) {
    OnRowTapped(BUYING_TYPE_LEVEL, row.levelNo, LevelItem::DisplayName(row.levelNo), row.coins);
}

void MyShopManager::OnVehcileButton(VehcileItem& row) {
    OnRowTapped(BUYING_TYPE_VEHCILE, row.vehcileNo, row.vehcileName, row.coins);
}

void MyShopManager::OnRowTapped(int type, int no, const std::string& name, int coins) {
    bool level = type == BUYING_TYPE_LEVEL;
    if (Contains(level ? UnlockedLevels() : UnlockedVehciles(), no)) {
        if (level) SetSelectedLevel(no);
        else SetSelectedVehcile(no);
        UpdateGUI();
        return;
    }
    // Equal is not enough: a purchase needs strictly more coins than the price.
    if (PlayerCoin() <= coins) {
        // Says so, since a balance equal to the price puzzles a player otherwise.
        SetText(NotEnoughCoinText, name + " needs\nmore than " + std::to_string(coins) + " coins.");
        Show(popupNotEnoughCoin, true);
        return;
    }
    SetText(ConfirmBuyText, "Buy " + name + "\nfor " + std::to_string(coins) + " coins?");
    buyingType = type;
    buyingItemNo = no;
    buyingCoins = coins;
    Show(popupConfirmBuy, true);
}

void MyShopManager::OnConfirmBuy() {
    Log::Info("OnConfirmBuy buyingType=" + std::to_string(buyingType) +
              " buyingItemNo=" + std::to_string(buyingItemNo) + " buyingCoins=" + std::to_string(buyingCoins));
    if (buyingType == BUYING_TYPE_LEVEL || buyingType == BUYING_TYPE_VEHCILE) {
        // One transaction: a kill can leave the item bought and paid, or neither, never one alone.
        PreferenceStore::Together together;
        UnlockAndSelect(buyingType, buyingItemNo);
        AddPlayerCoin(-buyingCoins);
    }
    UpdateGUI();
    Show(popupConfirmBuy, false);
}

void MyShopManager::OnCancelBuy() { Show(popupConfirmBuy, false); }

void MyShopManager::OnCloseNotEnoughCoin() { Show(popupNotEnoughCoin, false); }

void MyShopManager::OnVideoRewarded() {
    UnlockAndSelect(buyingType, buyingItemNo);
    UpdateGUI();
}

void MyShopManager::OnConfirmVideoAds() { Show(popupNotEnoughCoinVideoAds, false); }

// Walks the shop as two steps: from the level tab to the vehicle tab, and from there out of the
// shop. Another stored tab value does nothing.
void MyShopManager::OnNextButton() {
    int tab = ShopCurrentTab();
    if (tab == BUYING_TYPE_LEVEL) OnVehcileTabButton();
    else if (tab == BUYING_TYPE_VEHCILE) OnCloseShop();
}

void MyShopManager::OnCloseShop() {
    if (Text* text = PlayerCoinText.Get()) text->text = std::to_string(PlayerCoin());
    ResetActiveRagdoll();
    if (MyLevelManager* level = MyLevelManager::instance) {
        level->GenerateLevel();
        // The HUD behind the shop still shows the balance of the scene's start: purchases spent some.
        level->ShowPlayerCoin();
    }
    Show(popupConfirmBuy, false);
    Show(popupNotEnoughCoin, false);
    GetObject().SetActive(false);
}

void MyShopManager::ResetActiveRagdoll() {
    PreferenceStore::SetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY, 0);
    PreferenceStore::Save();
}

// Ties each handler to a text name, which does not change by itself when the method is renamed.
// The methods listed take no parameters; OnLevelButton and OnVehcileButton need a row and are not
// in the list.
void MyShopManager::DeclareHandlers(HandlerList<MyShopManager>& h) {
    h.Add<&MyShopManager::OnLevelTabButton>("OnLevelTabButton");
    h.Add<&MyShopManager::OnVehcileTabButton>("OnVehcileTabButton");
    h.Add<&MyShopManager::OnOpenShop>("OnOpenShop");
    h.Add<&MyShopManager::OnConfirmBuy>("OnConfirmBuy");
    h.Add<&MyShopManager::OnCancelBuy>("OnCancelBuy");
    h.Add<&MyShopManager::OnCloseNotEnoughCoin>("OnCloseNotEnoughCoin");
    h.Add<&MyShopManager::OnConfirmVideoAds>("OnConfirmVideoAds");
    h.Add<&MyShopManager::OnNextButton>("OnNextButton");
    h.Add<&MyShopManager::OnCloseShop>("OnCloseShop");
}

void MyShopManager::VisitFields(FieldVisitor& v) {
    v.Field("LevelItemHolder", LevelItemHolder);
    v.Field("VechileItemHolder", VechileItemHolder);
    v.Field("TitleText", TitleText);
    v.Field("PlayerCoinText", PlayerCoinText);
    v.Field("ConfirmBuyText", ConfirmBuyText);
    v.Field("NotEnoughCoinText", NotEnoughCoinText);
    v.Field("LevelTab", LevelTab);
    v.Field("VehcileTab", VehcileTab);
    v.Field("LevelButton", LevelButton);
    v.Field("VehcileButton", VehcileButton);
    v.Field("popupNotEnoughCoinVideoAds", popupNotEnoughCoinVideoAds);
    v.Field("popupNotEnoughCoin", popupNotEnoughCoin);
    v.Field("popupConfirmBuy", popupConfirmBuy);
    v.Field("shopVechileItemPrefab", shopVechileItemPrefab);
    v.Field("shopLevelItemPrefab", shopLevelItemPrefab);
}

}  // namespace kovra
