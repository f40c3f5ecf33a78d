// The UI widget model: authored fields, layout of RectTransforms on screen, hit testing and the
// pointer dispatch of step 2 of the frame (down and up to the pressed widget, a click when the
// release lands on the same button).
#include <algorithm>

#include "engine/EngineState.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace kovra {

void Canvas::VisitFields(FieldVisitor& v) {
    v.Field("referenceWidth", referenceWidth);
    v.Field("referenceHeight", referenceHeight);
    v.Field("sortOrder", sortOrder);
}

// Gives the pixels per reference unit. With a reference of 1920 x 1080 on a 1080 x 1920 screen the
// reference is turned and the factor is 1; on a 2400 x 1080 screen the ratios are 1.25 and 1, and
// the smaller wins.
float Canvas::ScaleFactor() const {
    // Without a usable reference size, lengths count as plain pixels; this also keeps zero out of
    // the divisions below.
    if (referenceWidth <= 0 || referenceHeight <= 0) return 1.0f;
    // A phone held upright keeps the same reference turned, so a button is as large in portrait
    // as in landscape; the smaller of the two ratios keeps the whole reference on screen.
    const bool turn = Screen::IsPortrait() != (referenceHeight > referenceWidth);
    const float refW = turn ? referenceHeight : referenceWidth, refH = turn ? referenceWidth : referenceHeight;
    return std::min(static_cast<float>(Screen::Width()) / refW, static_cast<float>(Screen::Height()) / refH);
}

void RectTransform::VisitFields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
}

void PortraitLayout::VisitFields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
}

namespace {
// A disabled component counts as absent, so callers need only one null check.
template <class T>
const T* EnabledComponent(const Object& o) {
    const T* c = o.GetComponent<T>();
    return c && c->Enabled() ? c : nullptr;
}

// Rectangles that do not meet give a size of zero, not a negative one: x from 0 to 10 against x
// from 20 to 25 gives x0 = 20, x1 = 10 and a width of 0.
Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
}  // namespace

// Works the rectangle out anew on each call by climbing the parents, so a change to an ancestor
// shows at once, but every call costs the whole climb. The climb ends at the first object whose
// direct parent has no RectTransform; that one ignores its own anchors, offsets and scale.
Rect RectTransform::ScreenRect() const {
    const Object& o = GetObject();
    const Object* parent = o.Parent();
    const RectTransform* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
    const bool safe = EnabledComponent<SafeArea>(o) != nullptr;
    if (!parentRect) {
        // A root widget covers the screen (its canvas), or the safe part of it.
        const Rect screen{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
        return safe ? Intersect(screen, Screen::SafeArea()) : screen;
    }
    Rect p = parentRect->ScreenRect();
    // The safe area narrows the parent's rectangle before the anchors are applied, so anchors
    // become fractions of the safe part.
    if (safe) p = Intersect(p, Screen::SafeArea());
    // In portrait an enabled PortraitLayout replaces all five values together; nothing is mixed
    // with the landscape placement.
    RectPlacement at = Placement();
    if (Screen::IsPortrait())
        if (const PortraitLayout* portrait = EnabledComponent<PortraitLayout>(o))
            at = {portrait->anchorMin, portrait->anchorMax, portrait->pivot, portrait->anchoredPosition,
                  portrait->sizeDelta};
    const Canvas* canvas = o.GetComponentInParent<Canvas>();
    // Offsets and sizes are authored in reference units and need k to become pixels. Anchors are
    // fractions of the parent and do not.
    float k = canvas ? canvas->ScaleFactor() : 1.0f;
    Vec2 aMin{p.x + at.anchorMin.x * p.width, p.y + at.anchorMin.y * p.height};
    Vec2 aMax{p.x + at.anchorMax.x * p.width, p.y + at.anchorMax.y * p.height};
    Vec3 scale = o.LocalScale();
    // sizeDelta adds to the span between the anchors, so it is the whole size when they coincide.
    // With a parent 1000 wide, anchors 0.25 and 0.75, sizeDelta.x -20, k 2 and scale 1, the width
    // is 500 - 40 = 460.
    float w = (aMax.x - aMin.x + at.sizeDelta.x * k) * scale.x;
    float h = (aMax.y - aMin.y + at.sizeDelta.y * k) * scale.y;
    // The pivot is placed from the unscaled anchor span, and the scaled size is then laid around
    // it, so scaling leaves the pivot where it is. In the same example, with the parent at x 0,
    // pivot 0.5 and no offset, px is 500 and the left edge is 500 - 230 = 270.
    float px = aMin.x + (aMax.x - aMin.x) * at.pivot.x + at.anchoredPosition.x * k;
    float py = aMin.y + (aMax.y - aMin.y) * at.pivot.y + at.anchoredPosition.y * k;
    return {px - at.pivot.x * w, py - at.pivot.y * h, w, h};
}

void Text::VisitFields(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    v.Field("color", color);
    v.Field("alignment", alignment);
    v.Field("raycastTarget", raycastTarget);
}

void Image::VisitFields(FieldVisitor& v) {
    v.Field("picture", picture);
    v.Field("color", color);
    v.Field("filled", filled);
    v.Field("fillMethod", fillMethod);
    v.Field("fillAmount", fillAmount);
    v.Field("preserveAspect", preserveAspect);
    v.Field("raycastTarget", raycastTarget);
    // The visitor may have written the field, so the range is restored after the visit.
    fillAmount = Clamp01(fillAmount);
}

void RawImage::VisitFields(FieldVisitor& v) {
    v.Field("picture", picture);
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

void Slider::VisitFields(FieldVisitor& v) {
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    // The value goes through a local copy and is stored without SetValue's clamping or anchor
    // changes; fillRect and handleRect are visited only afterwards.
    float value = value_;
    v.Field("value", value);
    value_ = value;
    v.Field("interactable", interactable);
    v.Field("fillRect", fillRect);
    v.Field("handleRect", handleRect);
}

// An empty or reversed range gives 0 instead of a division by zero. For a range of 10 to 30, a
// value of 15 gives 0.25.
float Slider::NormalizedValue() const {
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

// Clamps the value, then shows it by moving anchors, which ScreenRect reads at its next call. The
// fill moves only its right anchor and so stretches, while the handle moves both and so travels. A
// reversed range falls back to minValue, and a missing fill or handle is skipped.
void Slider::SetValue(float value) {
    value_ = maxValue >= minValue ? Clamp(value, minValue, maxValue) : minValue;
    float n = NormalizedValue();
    if (Object* fill = fillRect.Get())
        if (auto* r = fill->GetComponent<RectTransform>()) r->anchorMax.x = n;
    if (Object* handle = handleRect.Get())
        if (auto* r = handle->GetComponent<RectTransform>()) r->anchorMin.x = r->anchorMax.x = n;
}

void Outline::VisitFields(FieldVisitor& v) {
    v.Field("effectColor", effectColor);
    v.Field("effectDistance", effectDistance);
    bool enabled = Enabled();
    v.Field("enabled", enabled);
    SetEnabled(enabled);
}

void Button::VisitFields(FieldVisitor& v) {
    v.Field("interactable", interactable);
    v.Field("onClick", onClick);
}

void Button::AddClickListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
void Button::RemoveAllClickListeners() { listeners_.clear(); }

// Authored bindings run before the listeners added in code. interactable is not looked at here:
// DispatchPointer checks it before calling. A listener added during a click is first heard on the
// next one.
void Button::Click() {
    // Copies: a handler may reload the scene or rebind this button.
    std::vector<HandlerBinding> bindings = onClick;
    std::vector<std::function<void()>> listeners = listeners_;
    for (const HandlerBinding& b : bindings) InvokeHandler(b);
    for (auto& l : listeners) l();
}

void PointerEvents::VisitFields(FieldVisitor& v) {
    v.Field("onPointerDown", onPointerDown);
    v.Field("onPointerUp", onPointerUp);
}
void PointerEvents::OnPointerDown(const PointerEvent&) {
    // Loops over a copy, which lives until the loop ends, because a handler may change the list.
    for (const HandlerBinding& b : std::vector<HandlerBinding>(onPointerDown)) InvokeHandler(b);
}
void PointerEvents::OnPointerUp(const PointerEvent&) {
    for (const HandlerBinding& b : std::vector<HandlerBinding>(onPointerUp)) InvokeHandler(b);
}

namespace {
// One enabled graphic with raycastTarget is enough. A Button alone takes no pointer; it is found
// from the graphic that was hit.
bool TakesPointer(const Object& o) {
    for (Component* c : o.Components()) {
        if (!c->Enabled()) continue;
        if (auto* i = dynamic_cast<Image*>(c); i && i->raycastTarget) return true;
        if (auto* r = dynamic_cast<RawImage*>(c); r && r->raycastTarget) return true;
        if (auto* t = dynamic_cast<Text*>(c); t && t->raycastTarget) return true;
    }
    return false;
}

// Last hit in draw order wins: draw order is hierarchy order, later siblings on top.
void HitWalk(Object* o, Vec2 p, Object*& hit) {
    // An inactive or dying object hides its whole subtree from the pointer.
    if (!o->ActiveInHierarchy() || o->IsDestroyPending()) return;
    if (auto* rt = o->GetComponent<RectTransform>()) {
        // The flag test comes first because ScreenRect climbs the parents.
        if (TakesPointer(*o) && rt->ScreenRect().Contains(p)) hit = o;
    }
    // Children come after their parent and so override it. They are tried even when the point lies
    // outside the parent's rectangle.
    for (Object* c : o->Children()) HitWalk(c, p, hit);
}
}  // namespace

void NoticeText::OnFrame() {
    Text* text = GetObject().GetComponent<Text>();
    if (!text) return;
    const EngineState& s = EngineState::Current();
    // Compares the count, not the text, so the same message shown twice starts its time again.
    if (s.noticeCount != seen_) {
        seen_ = s.noticeCount;
        text->text = s.notice;
        age_ = 0;
    } else if (age_ >= 0) {
        // Unscaled time lets a notice run out even while the game's time scale is 0.
        age_ += Time::UnscaledDeltaTime();
        if (age_ >= seconds) {
            text->text.clear();
            // A negative age means nothing is showing, so the text is cleared once and then left
            // alone.
            age_ = -1;
        }
    }
}

namespace Ui {
// Only stores the message; NoticeText picks it up in its frame hook. Of several notices stored
// before that hook runs, only the last is seen.
void ShowNotice(const std::string& text) {
    Log::Info("Notice: " + text);
    EngineState* s = EngineState::CurrentOrNull();  // none in tests of the services alone
    if (!s) return;
    s->notice = text;
    ++s->noticeCount;
}

Object* HitTest(Vec2 p) {
    // While the pointer is captured only the subtree of captureRoot can be hit. If that root is
    // gone nothing is hit, and the other canvases still get nothing.
    if (const EngineState* s = EngineState::CurrentOrNull(); s && s->pointerCaptured) {
        Object* hit = nullptr;
        if (Object* root = s->captureRoot.Get()) HitWalk(root, p, hit);
        return hit;
    }
    std::vector<std::pair<int, Object*>> canvases;
    for (Object* r : RootObjects())
        if (r->ActiveInHierarchy())
            if (auto* c = r->GetComponentInChildren<Canvas>()) canvases.push_back({c->sortOrder, &c->GetObject()});
    // Ascending order lets a higher sortOrder override a lower one, as the last hit wins. The
    // stable sort keeps root order among equals, so the later root is on top.
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    Object* hit = nullptr;
    for (auto& [order, canvas] : canvases) HitWalk(canvas, p, hit);
    return hit;
}

// Object names are tried on all buttons before any handler name, so a button's own name wins over
// another button's binding.
Button* FindButton(const std::string& name) {
    std::vector<Button*> buttons;
    for (Object* r : RootObjects()) r->GetComponentsInChildren<Button>(buttons);
    for (Button* b : buttons)
        if (b->IsLive() && b->GetObject().Name() == name) return b;
    for (Button* b : buttons)
        if (b->IsLive())
            for (const HandlerBinding& h : b->onClick)
                if (h.handler == name) return b;
    return nullptr;
}
}  // namespace Ui

void EngineState::DispatchPointer() {
    EngineState& s = *this;
    // Both flags can be set in one frame by a quick tap; the press is then handled before the
    // release.
    if (!s.pointerWentDown && !s.pointerReleased) return;
    PointerEvent e{s.pointer.position};
    if (s.pointerWentDown) {
        Object* hit = Ui::HitTest(e.position);
        // Stored even when nothing was hit, so a press on empty space replaces an older one.
        s.pressedWidget = hit;
        if (hit) {
            ObjectRef ref = hit;
            const auto& comps = hit->Components();
            for (size_t i = 0; i < comps.size() && ref.Get(); ++i)
                if (comps[i]->IsLive()) comps[i]->OnPointerDown(e);
        }
    }
    if (s.pointerReleased) {
        Object* pressed = s.pressedWidget.Get();
        // Cleared before any handler runs, so each press is used up by one release.
        s.pressedWidget = {};
        if (!pressed) return;
        // Looked up before the OnPointerUp handlers, which may re-parent or destroy the widget.
        Button* pressedButton = pressed->GetComponentInParent<Button>();
        ObjectRef ref = pressed;
        const auto& comps = pressed->Components();
        for (size_t i = 0; i < comps.size() && ref.Get(); ++i)
            if (comps[i]->IsLive()) comps[i]->OnPointerUp(e);
        // Tested again after the handlers, so it sees the tree as they left it.
        Object* over = Ui::HitTest(e.position);
        Button* overButton = over ? over->GetComponentInParent<Button>() : nullptr;
        // Buttons are compared, not widgets, so pressing a button's label and releasing on its
        // icon is still a click. pressedButton is used only once the fresh lookup has returned the
        // same button.
        if (pressedButton && pressedButton == overButton && pressedButton->interactable && pressedButton->IsLive())
            pressedButton->Click();
    }
}

}  // namespace kovra
