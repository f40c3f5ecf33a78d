/*
 * Fills and refreshes one row of the shop. init only stores the level's data, and UpdateGUI draws
 * it together with the lock and the stars, so init has to come first. Ownership and mission flags
 * are read at the time of the call, so a row changes after a purchase or a finished run only when
 * UpdateGUI runs again.
 */
#include "KovraGame/Scripts/LevelItem.h"

#include "KovraGame/Scripts/MissionProgress.h"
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
    // A slot without a mission stays hidden, so a level with two missions shows two stars.
    const size_t missions = MissionBook::Shared().ForLevel(levelNo).size();
    const int stars = MissionProgress::Stars(levelNo);
    for (size_t i = 0; i < Stars.size(); ++i) {
        Object* star = Stars[i].Get();
        if (!star) continue;
        // With two missions and one met, slot 0 takes starMet, slot 1 starOpen and slot 2 is
        // hidden. The colours show how many missions are met, not which.
        star->SetActive(i < missions);
        if (Image* image = star->GetComponent<Image>()) image->color = static_cast<int>(i) < stars ? starMet : starOpen;
    }
}

void LevelItem::OnButtonClicked() {
    if (MyShopManager::instance) MyShopManager::instance->OnLevelButton(*this);
}

void LevelItem::DeclareHandlers(HandlerList<LevelItem>& h) { h.Add<&LevelItem::OnButtonClicked>("OnButtonClicked"); }

void LevelItem::VisitFields(FieldVisitor& v) {
    ShopItem::VisitFields(v);
    v.Field("LevelText", LevelText);
    v.Field("Stars", Stars);
    v.Field("starMet", starMet);
    v.Field("starOpen", starOpen);
    v.Field("levelNo", levelNo);
    v.Field("levelName", levelName);
}

}  // namespace kovra
