// The UI widget model: rectangles with anchors, text, images with fill, raw images, sliders,
// outlines and buttons. The engine lays the widgets out and routes the pointer to them; the
// window frontend draws them, headless runs keep the model and draw nothing. Main thread only.
//
// Layout: a widget is an object with a RectTransform. A root RectTransform (no RectTransform
// above it) that carries a Canvas covers the screen; its children are laid out in the canvas's
// reference units. The canvas matches the reference width or height, whichever keeps the whole
// reference on screen (the screen's aspect decides); a portrait screen takes the reference turned
// (720 x 1280 for 1280 x 720), and a PortraitLayout moves what must move there. A SafeArea keeps
// its widget inside the part of the screen that no notch or rounded corner covers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace kovra {

class Canvas : public Component {
public:
    float referenceWidth = 1280;
    float referenceHeight = 720;
    int sortOrder = 0;  // higher draws on top and is hit first
    void VisitFields(FieldVisitor& v) override;
    float ScaleFactor() const;  // screen pixels per reference unit
};

// The placement of a RectTransform: the five values that lay it out inside its parent.
struct RectPlacement {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};   // pivot offset from the anchor reference point, reference units
    Vec2 sizeDelta{100, 100};  // size beyond the anchors' span, reference units
    void VisitFields(FieldVisitor& v) override;
    RectPlacement Placement() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
    // The rectangle on screen in pixels (origin bottom-left), from the parents' rectangles and
    // the object's scale. Cheap enough per frame: a walk up the parents.
    Rect ScreenRect() const;
};

// On the object of a RectTransform: the placement used instead while the screen is portrait
// (taller than wide), for widgets that must move to fit a phone held upright.
class PortraitLayout : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    void VisitFields(FieldVisitor& v) override;
};

// On the object of a RectTransform: the widget is laid out inside the screen's safe area
// (Screen::SafeArea) clipped to its parent, so corner buttons stay clear of notches.
class SafeArea : public Component {
public:
    void VisitFields(FieldVisitor&) override {}
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Component {
public:
    std::string text;
    FontRef font;         // empty: the default font
    float fontSize = 32;  // reference units
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::MiddleCenter;
    bool raycastTarget = false;
    void VisitFields(FieldVisitor& v) override;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Component {
public:
    PictureRef picture;  // empty: a plain rectangle of `color`
    Color color{1, 1, 1, 1};
    bool filled = false;  // draw only `fillAmount` of the picture
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // 0 to 1
    bool preserveAspect = false;
    bool raycastTarget = true;
    void VisitFields(FieldVisitor& v) override;
    void SetFillAmount(float amount) { fillAmount = Clamp01(amount); }
};

class RawImage : public Component {
public:
    TextureId texture;   // set at run time (video output)
    PictureRef picture;  // drawn while `texture` is 0 or has no frame yet (a video's preview)
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    void VisitFields(FieldVisitor& v) override;
};

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool interactable = false;  // the game moves its sliders itself
    ObjectRef fillRect;         // widget stretched from the left edge to the value
    ObjectRef handleRect;       // widget placed at the value
    void VisitFields(FieldVisitor& v) override;
    float Value() const { return value_; }
    void SetValue(float value);  // clamped to [minValue, maxValue]
    float NormalizedValue() const;

private:
    float value_ = 0;
};

class Outline : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};
    void VisitFields(FieldVisitor& v) override;
    // Enabled() / SetEnabled() from Component switch the outline on and off.
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<HandlerBinding> onClick;  // authored bindings, invoked in order
    void VisitFields(FieldVisitor& v) override;
    // Code-side listeners, invoked after the authored bindings.
    void AddClickListener(std::function<void()> listener);
    void RemoveAllClickListeners();
    // Invokes every binding and listener, as a click does.
    void Click();

private:
    std::vector<std::function<void()>> listeners_;
};

// Routes authored pointer events of a widget to handlers by name.
class PointerEvents : public Component {
public:
    std::vector<HandlerBinding> onPointerDown;
    std::vector<HandlerBinding> onPointerUp;
    void VisitFields(FieldVisitor& v) override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
};

// On a Text widget: shows the latest notice (Ui::ShowNotice) for `seconds` of unscaled frame
// time, then clears it; unscaled, so a notice also fades while the game clock is held.
class NoticeText : public Component {
public:
    float seconds = 3.5f;
    void VisitFields(FieldVisitor& v) override { v.Field("seconds", seconds); }
    void OnFrame() override;

private:
    uint64_t seen_ = 0;
    float age_ = -1;  // seconds the current notice has been up, -1 when none
};

namespace Ui {
// A short message for the player, such as a link that cannot open; the scene's NoticeText
// shows it. Main thread only (other threads post it through MainThread::Post).
void ShowNotice(const std::string& text);
// The topmost live widget under a screen point that takes the pointer (raycastTarget), or nullptr.
Object* HitTest(Vec2 screenPoint);
// The live button whose object is named `name`, or that has a binding to the handler `name`,
// in the active scene; nullptr if none. Used by scripted input.
Button* FindButton(const std::string& name);
}  // namespace Ui

}  // namespace kovra
