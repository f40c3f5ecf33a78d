// What a level row and a vehicle row of the shop have in common: the lock with its price, the
// highlight behind the selected row and the picture. The rows' own titles and numbers live in
// LevelItem and VehcileItem; the shop builds and refreshes both. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class ShopItem : public Component {
public:
    // ---- authored ----
    ObjectRef lockIcon;
    ObjectRef BackSelected;
    ObjectRef Coin;
    Ref<Text> CoinText;
    Ref<Text> ReadyText;  // nothing uses it
    Ref<Image> thumbnail;

    // ---- copied from the item's template ----
    int coins = 0;
    PictureRef thumbnailSprite;

    // Write-only views: a locked row shows the lock, the coin and the price; a selected row its
    // highlight.
    void locked(bool value);
    void selected(bool value);

    void VisitFields(FieldVisitor& v) override;

protected:
    // Price and picture, shared by both rows' UpdateGUI.
    void ShowPriceAndPicture();
};

}  // namespace kovra
