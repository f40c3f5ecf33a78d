// The shop's screen: building the rows from the controller's template lists, the holder heights,
// refreshing tabs, highlights, locks and the coin display from the profile, and the tab buttons.
// The rows sit in a grid of two columns and 200-unit lines, placed by anchors as fractions of
// the holder, so that a holder squeezed to fit its viewport keeps every row inside it. More than
// six rows in a holder squeezed to less than SQUEEZE_FOR_THREE_COLUMNS of its height (a landscape
// screen) take three columns whose lines share the height two columns would fill, so that each
// row keeps a readable height; their texts are drawn at their authored size, not squeezed with the
// holder (each row is tall enough for them then).
#include <cmath>
#include <vector>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraGame/Scripts/VehcileItem.h"

namespace kovra {

namespace {

constexpr float ROW_LINE_HEIGHT = 200;
constexpr int ROW_COLUMNS = 2;
constexpr int WIDE_ROW_COLUMNS = 3;
constexpr int MOST_ROWS_IN_TWO_COLUMNS = 6;
constexpr float SQUEEZE_FOR_THREE_COLUMNS = 0.6f;
constexpr float ROW_GAP = 12;  // reference units between neighbouring rows

void Show(const ObjectRef& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

void SetOutline(const ObjectRef& button, bool on) {
    if (Object* o = button.Get())
        if (auto* outline = o->GetComponent<Outline>()) outline->SetEnabled(on);
}

void DestroyChildren(Object& holder) {
    std::vector<Object*> children = holder.Children();
    for (Object* child : children) Destroy(child);
}

// Places row `index` of `rows` in a holder `height` high in its grid cell; `wide` for three
// columns sharing the height.
void PlaceRow(Object& row, int index, int rows, float height, bool wide) {
    auto* rect = row.GetComponent<RectTransform>();
    if (!rect || height <= 0) return;
    const int columns = wide ? WIDE_ROW_COLUMNS : ROW_COLUMNS;
    const int lines = (rows + columns - 1) / columns;
    // Three columns share the part of the holder that two would fill.
    const float twoColumnLines = static_cast<float>((rows + ROW_COLUMNS - 1) / ROW_COLUMNS);
    const float lineShare = ROW_LINE_HEIGHT / height * (wide ? twoColumnLines / static_cast<float>(lines) : 1.0f);
    int column = index % columns;
    int line = index / columns;
    float top = 1 - static_cast<float>(line) * lineShare;
    float bottom = 1 - static_cast<float>(line + 1) * lineShare;
    rect->anchorMin = {static_cast<float>(column) / static_cast<float>(columns), bottom};
    rect->anchorMax = {static_cast<float>(column + 1) / static_cast<float>(columns), top};
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = {0, 0};
    rect->sizeDelta = {-ROW_GAP, -ROW_GAP};
}

// Sets the holder's height (width untouched) and squeezes it vertically into its parent
// widget when it is taller, so that every row stays on screen. Returns the vertical scale.
float SetHolderHeight(Object& holder, float height) {
    auto* rect = holder.GetComponent<RectTransform>();
    if (!rect) return 1;
    rect->sizeDelta.y = height;
    holder.SetLocalScale({1, 1, 1});
    Object* parent = holder.Parent();
    auto* viewport = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!viewport) return 1;
    float available = viewport->ScreenRect().height;
    float needed = rect->ScreenRect().height;
    if (!(needed > available && needed > 0)) return 1;
    holder.SetLocalScale({1, available / needed, 1});
    return available / needed;
}

// Undoes the holder's vertical squeeze for the texts of a row, which the squeeze would shrink
// with it (a text is drawn at its size times the vertical scales above it).
void UnsqueezeTexts(Object& row, float squeeze) {
    if (!(squeeze > 0 && squeeze < 1)) return;
    std::vector<Text*> texts;
    row.GetComponentsInChildren<Text>(texts, true);
    for (Text* text : texts) text->fontSize /= squeeze;
}

template <class Row, class Item, class Fill, class Name>
void BuildRows(Object* holder, const std::vector<TemplateRef>& templates, const TemplateRef& rowTemplate,
               const char* what, Fill fill, Name rowName) {
    if (!holder) {
        Log::Error(std::string("MyShopManager: no holder for the ") + what + " rows");
        return;
    }
    DestroyChildren(*holder);
    const int rows = static_cast<int>(templates.size());
    float height = MyShopManager::HolderHeight(rows);
    const float squeeze = SetHolderHeight(*holder, height);
    const bool wide = squeeze < SQUEEZE_FOR_THREE_COLUMNS && rows > MOST_ROWS_IN_TWO_COLUMNS;
    int index = 0;
    for (const TemplateRef& t : templates) {
        const Item* item = t.GetComponent<Item>();
        Object* rowObject = item ? Instantiate(rowTemplate, holder, false) : nullptr;
        Row* row = rowObject ? rowObject->GetComponent<Row>() : nullptr;
        if (!row) {
            Log::Error("MyShopManager: no " + std::string(what) + " row for " + t.path);
            if (rowObject) Destroy(rowObject);
            continue;
        }
        rowObject->SetLocalScale({1, 1, 1});
        fill(*row, *item);
        rowObject->SetName(rowName(*row));  // "LevelItem3": scripts and tests tap rows by name
        row->UpdateGUI();
        PlaceRow(*rowObject, index++, rows, height, wide);
        if (wide) UnsqueezeTexts(*rowObject, squeeze);
    }
}

template <class Row, class Number>
void RefreshRows(Object* holder, int selectedNo, const Number& numberOf, bool (*owned)(int)) {
    if (!holder) return;
    for (Object* child : holder->Children()) {
        Row* row = child->GetComponent<Row>();
        if (!row || child->IsDestroyPending()) continue;  // not a row, or one of the last build
        int no = numberOf(*row);
        row->selected(no == selectedNo);
        row->locked(!owned(no));
    }
}

bool LevelOwned(int no) { return MyShopManager::Contains(MyShopManager::UnlockedLevels(), no); }
bool VehcileOwned(int no) { return MyShopManager::Contains(MyShopManager::UnlockedVehciles(), no); }

}  // namespace

float MyShopManager::HolderHeight(int rows) {
    if (rows < 0) rows = 0;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return ROW_LINE_HEIGHT * static_cast<float>(std::nearbyint(rows / 2 + 1.5));
}

void MyShopManager::OnFirstFrame() {
    SetupGUI();
    UpdateGUI();
    Show(popupNotEnoughCoinVideoAds, false);
    Show(popupNotEnoughCoin, false);
    Show(popupConfirmBuy, false);
}

void MyShopManager::SetupGUI() {
    MyLevelManager* level = MyLevelManager::instance;
    if (!level) {
        Log::Error("MyShopManager: no level controller; the shop has no rows");
        return;
    }
    BuildRows<VehcileItem, TruckAndRagdoll>(
        VechileItemHolder.Get(), level->truckAndRagdollPrefabList, shopVechileItemPrefab, "vehicle",
        [](VehcileItem& row, const TruckAndRagdoll& t) {
            row.vehcileNo = t.vehcileNo;
            row.vehcileName = t.vechileName;
            row.coins = t.coins;
            row.thumbnailSprite = t.thumbnail;
        },
        [](const VehcileItem& row) { return "VehcileItem" + std::to_string(row.vehcileNo); });
    BuildRows<LevelItem, Level>(
        LevelItemHolder.Get(), level->levelPrefabList, shopLevelItemPrefab, "level",
        [](LevelItem& row, const Level& t) {
            row.levelNo = t.levelNo;
            row.levelName = t.levelName;
            row.coins = t.coins;
            row.thumbnailSprite = t.thumbnail;
        },
        [](const LevelItem& row) { return "LevelItem" + std::to_string(row.levelNo); });
    rowsBuilt = true;
}

void MyShopManager::UpdateGUI() {
    int tab = ShopCurrentTab();
    if (tab == BUYING_TYPE_LEVEL) {
        Show(LevelTab, true);
        SetOutline(LevelButton, true);
        SetOutline(VehcileButton, false);
        Show(VehcileTab, false);
        if (Text* title = TitleText.Get()) title->text = "Select Level";
    } else if (tab == BUYING_TYPE_VEHCILE) {
        Show(LevelTab, false);
        SetOutline(LevelButton, false);
        SetOutline(VehcileButton, true);
        Show(VehcileTab, true);
        if (Text* title = TitleText.Get()) title->text = "Select Vehcile";
    }
    RefreshRows<VehcileItem>(
        VechileItemHolder.Get(), SelectedVehcile(), [](const VehcileItem& row) { return row.vehcileNo; },
        &VehcileOwned);
    RefreshRows<LevelItem>(
        LevelItemHolder.Get(), SelectedLevel(), [](const LevelItem& row) { return row.levelNo; }, &LevelOwned);
    if (Text* text = PlayerCoinText.Get()) text->text = std::to_string(PlayerCoin());
}

void MyShopManager::OnLevelTabButton() {
    SetShopCurrentTab(BUYING_TYPE_LEVEL);
    UpdateGUI();
}

void MyShopManager::OnVehcileTabButton() {
    SetShopCurrentTab(BUYING_TYPE_VEHCILE);
    UpdateGUI();
}

void MyShopManager::OnOpenShop() {
    GetObject().SetActive(true);
    UpdateGUI();
}

}  // namespace kovra
