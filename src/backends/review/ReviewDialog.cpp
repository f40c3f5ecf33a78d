/*
 * Builds the rating dialog as a tree of objects under one persistent canvas and acts on the button
 * pressed. Place, Label and ButtonAt make the pieces, and Show assembles them. The five stars and
 * the refusal button share one closing function, which rates or logs, destroys the whole tree and
 * then tells the caller.
 */
#include "backends/review/ReviewDialog.h"

#include "platform/engine.h"

namespace kovra {

namespace {

constexpr int DIALOG_SORT_ORDER = 1000;  // above the game's canvases: the dialog is modal
// The game's own popup pictures, so the dialog looks like the trial offer beside it.
constexpr const char* STAR_PICTURE = "pictures/ui/star.png";
constexpr const char* PANEL_PICTURE = "pictures/ui/panel.png";
constexpr const char* BUTTON_PICTURE = "pictures/ui/button.png";

RectTransform* Place(Object& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size) {
    auto* rect = o.AddComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

// Anchored to the parent's opposite corners with no extra size, so the text area follows the
// parent; callers shift it through anchoredPosition afterwards.
Object* Label(Object& parent, const std::string& name, const std::string& text, float size, Color colour) {
    Object* o = CreateObject(name, &parent);
    Place(*o, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = colour;
    return o;
}

Object* ButtonAt(Object& parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size,
                 Color colour, std::function<void()> onClick) {
    Object* o = CreateObject(name, &parent);
    Place(*o, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto* image = o->AddComponent<Image>();
    image->color = colour;
    o->AddComponent<Button>()->AddClickListener(std::move(onClick));
    // The stars pass an empty text and get no label child.
    if (!text.empty()) Label(*o, name + "Label", text, 30, {1, 1, 1, 1});
    return o;
}

}  // namespace

// Three stars or fewer are only logged. Show's buttons come here, and a direct call does the same
// without a dialog.
void ReviewDialog::Rate(int stars, const std::string& storeUrl) {
    Log::Info("Review: rated " + std::to_string(stars) + " of 5 stars");
    if (stars < 4) return;
    if (storeUrl.empty()) Log::Error("Review: no storeUrl in content/config/app.json; nothing to open");
    else App::OpenUrl(storeUrl);
}

Object* ReviewDialog::Show(const std::string& storeUrl, std::function<void()> closed) {
    Object* root = CreateObject(OBJECT_NAME);
    root->MarkPersistent();  // a scene reload under the dialog does not take it away
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = DIALOG_SORT_ORDER;
    Object* dim = CreateObject("ReviewDim", root);
    Place(*dim, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    dim->AddComponent<Image>()->color = {0, 0, 0, 0.6f};  // takes every press behind the dialog
    Object* box = CreateObject("ReviewBox", root);
    Place(*box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {700, 340});
    auto* boxImage = box->AddComponent<Image>();
    boxImage->color = {0.14f, 0.16f, 0.22f, 1};
    boxImage->picture = PictureRef{PANEL_PICTURE};
    Object* title = Label(*box, "ReviewTitle", "Enjoying the game? Rate it!", 36, {1, 0.85f, 0.25f, 1});
    title->GetComponent<RectTransform>()->anchoredPosition = {0, 118};

    // The buttons keep this reference rather than the raw pointer, and look the root up when
    // pressed.
    ObjectRef self = root->Ref();
    // Captured by value, so each button has its own copy of what it needs after Show has returned.
    // Zero stars stands for "NOT NOW".
    auto finish = [self, closed](int stars, const std::string& url) {
        if (stars > 0) ReviewDialog::Rate(stars, url);
        else Log::Info("Review: not now");
        // The dialog is given up before the caller hears of it, and closed may be empty.
        Destroy(self.Get());
        if (closed) closed();
    };
    // Five stars in a row: the one tapped is the rating. Each is a picture, not a labelled box.
    for (int stars = 1; stars <= 5; ++stars) {
        Object* star =
            ButtonAt(*box, "ReviewStar" + std::to_string(stars), "", {static_cast<float>((stars - 3) * 120), 20},
                     {104, 104}, {1, 1, 1, 1}, [finish, stars, storeUrl] { finish(stars, storeUrl); });
        auto* image = star->GetComponent<Image>();
        image->picture = PictureRef{STAR_PICTURE};
        image->preserveAspect = true;
    }
    Object* hint = Label(*box, "ReviewHint", "Tap a star", 24, {0.8f, 0.82f, 0.88f, 1});
    hint->GetComponent<RectTransform>()->anchoredPosition = {0, -50};
    Object* notNow = ButtonAt(*box, "ReviewNotNow", "NOT NOW", {0, -120}, {240, 64}, {0.35f, 0.38f, 0.45f, 1},
                              [finish] { finish(0, ""); });
    notNow->GetComponent<Image>()->picture = PictureRef{BUTTON_PICTURE};
    return root;
}

}  // namespace kovra
