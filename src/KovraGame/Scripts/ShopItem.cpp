/*
 * Writes a shop row's stored price, picture and state into its authored widgets. The setters act
 * on the widgets and keep no copy of the state, so the derived row has to call them again after a
 * change.
 */
#include "KovraGame/Scripts/ShopItem.h"

#include <string>

namespace kovra {

namespace {
void Show(Object* object, bool shown) {
    // An authored reference may be unset; that part of the row is skipped.
    if (object) object->SetActive(shown);
}
}  // namespace

void ShopItem::locked(bool value) {
    Show(lockIcon.Get(), value);
    Show(Coin.Get(), value);
    // The whole object of the price text is switched, not just its Text component.
    if (Text* text = CoinText.Get()) Show(&text->GetObject(), value);
}

void ShopItem::selected(bool value) { Show(BackSelected.Get(), value); }

void ShopItem::ShowPriceAndPicture() {
    if (Text* text = CoinText.Get()) text->text = std::to_string(coins);
    if (Image* image = thumbnail.Get()) image->picture = thumbnailSprite;
}

void ShopItem::VisitFields(FieldVisitor& v) {
    v.Field("lockIcon", lockIcon);
    v.Field("BackSelected", BackSelected);
    v.Field("Coin", Coin);
    v.Field("CoinText", CoinText);
    v.Field("ReadyText", ReadyText);
    v.Field("thumbnail", thumbnail);
    v.Field("coins", coins);
    v.Field("thumbnailSprite", thumbnailSprite);
}

}  // namespace kovra
