// One vehicle row of the shop: the vehicle's name, the price and lock while it is not owned, the
// picture, and the highlight when it is the selected vehicle. A tap goes to the shop's
// OnVehcileButton. Built by MyShopManager::SetupGUI from the vehicle templates. Main thread only.
#pragma once

#include <string>

#include "KovraGame/Scripts/ShopItem.h"

namespace kovra {

class VehcileItem : public ShopItem {
public:
    Ref<Text> VehcileText;  // authored

    int vehcileNo = 0;
    std::string vehcileName;

    void init(int vehcileNo, const std::string& vehcileName, int coins, const PictureRef& thumbnailSprite);
    void UpdateGUI();
    void OnButtonClicked();

    static void DeclareHandlers(HandlerList<VehcileItem>& h);
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace kovra
