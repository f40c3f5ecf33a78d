// The steering hint: the first drive of an installation shows, once, that dragging sideways
// steers (a line and a hand that sweeps left and right), until the player drags or a few seconds
// of the drive pass. Stored as shown the moment it appears, so it never returns. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class SteerHint : public Component {
public:
    static constexpr const char* SHOWN_KEY = "SteerHintShown";

    ObjectRef panel;        // authored, inactive: the line and the hand
    ObjectRef hand;         // the hand picture inside `panel`, swept left and right
    float showSeconds = 4;  // game time the hint stays up without a drag
    float dragPixels = 60;  // sideways pointer travel that counts as having steered
    float sweep = 150;      // reference units the hand travels to either side
    float sweepsPerSecond = 0.7f;

    void VisitFields(FieldVisitor& v) override;
    void OnFrame() override;
    bool IsShowing() const { return showing_; }

private:
    void Show();
    void Hide();
    void TrackDrag();
    void SweepHand();

    bool showing_ = false;
    bool done_ = false;
    float left_ = 0;
    float dragged_ = 0;
    float lastX_ = 0;
    bool held_ = false;
    float phase_ = 0;
    Vec2 handRest_{};
};

}  // namespace kovra
