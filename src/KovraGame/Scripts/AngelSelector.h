// The aiming arrow: swings its pivot left and right about the pivot's up axis between -30 and
// +30 degrees of the forward direction it had on its first frame. Nothing reads the angle yet;
// the operations are public for authored menus. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class AngelSelector : public Component {
public:
    ObjectRef ArrowPrivot;  // authored: the pivot that carries the arrow and is turned

    void StartMove() { isMoving = true; }
    void StopMove() { isMoving = false; }
    bool IsMoving() const { return isMoving; }
    int Direction() const { return direction; }
    // Signed angle about world up from the first-frame forward to the current forward, degrees.
    float GetSignedAngel() const;

    void VisitFields(FieldVisitor& v) override { v.Field("ArrowPrivot", ArrowPrivot); }
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    float min_angel = -30;
    float max_angel = 30;
    float angular_speed = 45;
    bool isMoving = false;
    int direction = 1;
    Vec3 original_direction{0, 0, 1};
};

}  // namespace kovra
