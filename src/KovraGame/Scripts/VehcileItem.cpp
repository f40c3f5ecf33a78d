/*
 * Holds one vehicle's data and shows it in the row. init only stores the values, so UpdateGUI must
 * follow it to make them visible; a tap is handed to the shop manager with the row itself.
 */
#include "KovraGame/Scripts/VehcileItem.h"

#include "KovraGame/Scripts/MyShopManager.h"

namespace kovra {

void VehcileItem::init(int no, const std::string& name, int price, const PictureRef& picture) {
    vehcileNo = no;
    vehcileName = name;
    coins = price;
    thumbnailSprite = picture;
}

void VehcileItem::UpdateGUI() {
    if (Text* text = VehcileText.Get()) text->text = vehcileName;
    ShowPriceAndPicture();
    // The lock is worked out afresh from the unlocked list, so the row must be updated after a
    // purchase.
    locked(!MyShopManager::Contains(MyShopManager::UnlockedVehciles(), vehcileNo));
}

void VehcileItem::OnButtonClicked() {
    if (MyShopManager::instance) MyShopManager::instance->OnVehcileButton(*this);
}

void VehcileItem::DeclareHandlers(HandlerList<VehcileItem>& h) {
    h.Add<&VehcileItem::OnButtonClicked>("OnButtonClicked");
}

void VehcileItem::VisitFields(FieldVisitor& v) {
    // The shared row fields come from the base; without this call they would not be visited.
    ShopItem::VisitFields(v);
    v.Field("VehcileText", VehcileText);
    v.Field("vehcileNo", vehcileNo);
    v.Field("vehcileName", vehcileName);
}

}  // namespace kovra
