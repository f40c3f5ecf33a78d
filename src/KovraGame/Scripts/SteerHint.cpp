/*
 * OnFrame drives a small state machine kept in showing_ and done_: it waits for a drive with no
 * other hint up, shows, then finishes for this scene. Show resets the drag, timer and phase and
 * saves the hand's rest position, which Hide writes back, so Hide must follow a Show. While
 * showing, TrackDrag feeds the test that ends the hint and SweepHand moves the picture.
 */
#include "KovraGame/Scripts/SteerHint.h"

#include <cmath>
#include <numbers>

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraSDK/Utils/StoredFlag.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace kovra {

void SteerHint::VisitFields(FieldVisitor& v) {
    v.Field("panel", panel);
    v.Field("hand", hand);
    v.Field("showSeconds", showSeconds);
    v.Field("dragPixels", dragPixels);
    v.Field("sweep", sweep);
    v.Field("sweepsPerSecond", sweepsPerSecond);
}

void SteerHint::OnFrame() {
    const MyLevelManager* m = MyLevelManager::instance;
    const bool driving = m && m->currentState == MyLevelManager::State::GO;
    // The jump hint holds the clock and speaks alone.
    const bool otherHint = m && m->CurrentTutorialAction() != TutorialTrigger::Action::NIL;
    if (!showing_) {
        if (done_ || !driving || otherHint) return;
        done_ = true;  // read once per scene: a shown hint stays away for good
        if (!StoredFlag::Get(SHOWN_KEY, false)) Show();
        return;
    }
    // Leaving GO or another hint ends this one for good: done_ is already set, so it does not
    // resume.
    if (!driving || otherHint) {
        Hide();
        return;
    }
    TrackDrag();
    left_ -= Time::DeltaTime();
    if (dragged_ >= dragPixels || left_ <= 0) {
        Hide();
        return;
    }
    SweepHand();
}

void SteerHint::Show() {
    // Stored before the player reacts: closing the game now does not bring it back.
    StoredFlag::Set(SHOWN_KEY, true);
    showing_ = true;
    left_ = showSeconds;
    dragged_ = 0;
    held_ = false;
    phase_ = 0;
    if (Object* o = panel.Get()) o->SetActive(true);
    if (Object* h = hand.Get())
        if (auto* rt = h->GetComponent<RectTransform>()) handRest_ = rt->anchoredPosition;
}

void SteerHint::Hide() {
    showing_ = false;
    if (Object* h = hand.Get())
        if (auto* rt = h->GetComponent<RectTransform>()) rt->anchoredPosition = handRest_;
    if (Object* o = panel.Get()) o->SetActive(false);
}

void SteerHint::TrackDrag() {
    const bool held = Input::PointerHeld();
    const float x = Input::PointerPosition().x;
    // The first held frame only records lastX_, so the gap between two touches adds nothing. Both
    // directions add up: 30 pixels right and 30 back make 60.
    if (held && held_ && !Input::PointerWentDown()) dragged_ += std::fabs(x - lastX_);
    held_ = held;
    lastX_ = x;
}

void SteerHint::SweepHand() {
    Object* h = hand.Get();
    auto* rt = h ? h->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    // The phase wraps within 0 to 1; at 0.25 the offset is +sweep, at 0.75 it is -sweep.
    phase_ = std::fmod(phase_ + Time::UnscaledDeltaTime() * sweepsPerSecond, 1.0f);
    const float offset = sweep * std::sin(2 * std::numbers::pi_v<float> * phase_);
    rt->anchoredPosition = {handRest_.x + offset, handRest_.y};
}

}  // namespace kovra
