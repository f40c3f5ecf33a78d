// One level row of the shop: "Level N", the price and lock while the level is not owned, the
// picture, a star for each of its missions met, and the highlight when it is the selected level. A tap goes to the
// shop's OnLevelButton. Built by MyShopManager::SetupGUI from the level templates. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "KovraGame/Scripts/ShopItem.h"

namespace kovra {

class LevelItem : public ShopItem {
public:
    Ref<Text> LevelText;           // authored
    std::vector<ObjectRef> Stars;  // authored: one Image per mission slot, gold once met
    Color starMet{1, 0.8f, 0.2f, 1};
    Color starOpen{1, 1, 1, 0.2f};

    int levelNo = 0;
    std::string levelName;  // kept, not shown: the row reads "Level N"

    // What the shop calls level `levelNo`, whatever its template's name: "Level N".
    static std::string DisplayName(int levelNo) { return "Level " + std::to_string(levelNo); }

    void init(int levelNo, const std::string& levelName, int coins, const PictureRef& thumbnailSprite);
    void UpdateGUI();
    void OnButtonClicked();

    static void DeclareHandlers(HandlerList<LevelItem>& h);
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace kovra
