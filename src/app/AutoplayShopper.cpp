/*
 * Spends the balance on locked rows and then picks what to play, or stores a fixed pair directly.
 * The row templates serve levels and vehicles alike, choosing the right member at compile time.
 * Purchases and random choices go through the same button handlers, while a fixed pair skips them
 * and writes the selection. Both ways end in Close, which reads the stored selection, so that must
 * be set first.
 */
#include "app/AutoplayShopper.h"

#include <algorithm>
#include <vector>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraGame/Scripts/VehcileItem.h"

namespace kovra {

namespace {

// Collects the children of `holder` that carry a Row component. Children waiting to be destroyed
// are passed over, and an empty holder reference gives an empty list.
template <class Row>
std::vector<Row*> Rows(const ObjectRef& holder) {
    std::vector<Row*> rows;
    if (Object* h = holder.Get())
        for (Object* child : h->Children())
            if (Row* r = child->GetComponent<Row>(); r && !child->IsDestroyPending()) rows.push_back(r);
    return rows;
}

// Taps `row` as a player does; a purchase is confirmed at once.
template <class Row>
void Tap(MyShopManager& shop, Row& row) {
    if constexpr (std::is_same_v<Row, LevelItem>) shop.OnLevelButton(row);
    else shop.OnVehcileButton(row);
    // The popup shows whether the tap led to a purchase question; without an active one there is
    // nothing to confirm.
    if (Object* popup = shop.popupConfirmBuy.Get(); popup && popup->ActiveSelf()) shop.OnConfirmBuy();
    shop.OnCloseNotEnoughCoin();
}

template <class Row>
int No(const Row& row) {
    if constexpr (std::is_same_v<Row, LevelItem>) return row.levelNo;
    else return row.vehcileNo;
}

template <class Row>
bool Owned(const Row& row) {
    if constexpr (std::is_same_v<Row, LevelItem>)
        return MyShopManager::Contains(MyShopManager::UnlockedLevels(), row.levelNo);
    else return MyShopManager::Contains(MyShopManager::UnlockedVehciles(), row.vehcileNo);
}

// Taps one owned row, each equally likely; the tap goes through the shop's own selection path.
template <class Row>
void ChooseOwned(MyShopManager& shop, const std::vector<Row*>& rows, std::mt19937_64& random) {
    std::vector<Row*> owned;
    for (Row* r : rows)
        if (Owned(*r)) owned.push_back(r);
    // The distribution's upper bound is inclusive, and size() - 1 would wrap round to a huge index
    // on an empty list.
    if (owned.empty()) return;
    Tap(shop, *owned[std::uniform_int_distribution<size_t>(0, owned.size() - 1)(random)]);
}

// True when the scene already holds this level and vehicle.
bool Built(const MyLevelManager& m, int levelNo, int vehicleNo) {
    const Level* level = m.currentLevelObject.Get();
    const Object* vehicle = m.CurrentTruckAndRagdoll();
    const TruckAndRagdoll* t = vehicle ? vehicle->GetComponent<TruckAndRagdoll>() : nullptr;
    return level && t && level->levelNo == levelNo && t->vehcileNo == vehicleNo;
}

// Hiding the panel directly skips the rebuild that OnCloseShop brings, which is worth it when the
// scene already matches the selection.
void Close(MyShopManager& shop, const MyLevelManager& m) {
    if (Built(m, MyShopManager::SelectedLevel(), MyShopManager::SelectedVehcile())) shop.GetObject().SetActive(false);
    else shop.OnCloseShop();
}

}  // namespace

bool AutoplayShopper::Shop(MyShopManager& shop, const MyLevelManager& m, std::mt19937_64& random) {
    if (!shop.RowsBuilt()) {
        shop.OnOpenShop();
        return false;
    }
    std::vector<LevelItem*> levels = Rows<LevelItem>(shop.LevelItemHolder);
    std::vector<VehcileItem*> vehicles = Rows<VehcileItem>(shop.VechileItemHolder);
    // Cheapest first over both kinds, while the balance is above the price.
    struct Offer {
        int coins;
        LevelItem* level;
        VehcileItem* vehicle;
    };
    std::vector<Offer> offers;
    for (LevelItem* r : levels)
        if (!Owned(*r)) offers.push_back({r->coins, r, nullptr});
    for (VehcileItem* r : vehicles)
        if (!Owned(*r)) offers.push_back({r->coins, nullptr, r});
    // The sort is stable, so at equal prices levels come before vehicles and rows keep their order
    // in the shop.
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.coins < b.coins; });
    for (const Offer& o : offers) {
        // The balance is read again before each purchase. Since prices ascend, the first one out
        // of reach ends the loop: with 300 coins left, a price of 300 already stops it.
        if (MyShopManager::PlayerCoin() <= o.coins) break;
        if (o.level) Tap(shop, *o.level);
        else Tap(shop, *o.vehicle);
        Log::Info("autoplay: bought " + std::string(o.level ? "level " : "vehicle ") +
                  std::to_string(o.level ? No(*o.level) : No(*o.vehicle)) + " for " + std::to_string(o.coins));
    }
    // Ownership is asked anew after the purchases, so the draw uses the current unlocked lists.
    ChooseOwned(shop, levels, random);
    ChooseOwned(shop, vehicles, random);
    Close(shop, m);
    return true;
}

void AutoplayShopper::PlayPair(MyShopManager& shop, const MyLevelManager& m, int level, int vehicle) {
    // With the pair already in the scene, neither the selection nor the panel is touched.
    if (Built(m, level, vehicle)) return;
    // The level build reads the selection only: what the player owns stays as it is.
    MyShopManager::SetSelectedLevel(level);
    MyShopManager::SetSelectedVehcile(vehicle);
    Close(shop, m);
}

}  // namespace kovra
