#include "KovraGame/Scripts/LevelItem.h"

#include "KovraGame/Scripts/MyShopManager.h"

namespace kovra {

void LevelItem::init(int no, const std::string& name, int price, const PictureRef& picture) {
    levelNo = no;
    levelName = name;
    coins = price;
    thumbnailSprite = picture;
}

void LevelItem::UpdateGUI() {
    if (Text* text = LevelText.Get()) text->text = DisplayName(levelNo);
    ShowPriceAndPicture();
    locked(!MyShopManager::Contains(MyShopManager::UnlockedLevels(), levelNo));
}

void LevelItem::OnButtonClicked() {
    if (MyShopManager::instance) MyShopManager::instance->OnLevelButton(*this);
}

void LevelItem::DeclareHandlers(HandlerList<LevelItem>& h) { h.Add<&LevelItem::OnButtonClicked>("OnButtonClicked"); }

void LevelItem::VisitFields(FieldVisitor& v) {
    ShopItem::VisitFields(v);
    v.Field("LevelText", LevelText);
    v.Field("levelNo", levelNo);
    v.Field("levelName", levelName);
}

}  // namespace kovra
