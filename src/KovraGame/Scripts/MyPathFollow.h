// A waypoint patrol: moves `target` along `points` in order and round again by setting its
// position each frame (not through physics). Main thread only.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace kovra {

class MyPathFollow : public Component {
public:
    static constexpr float ARRIVE_DISTANCE = 1.0f;

    ObjectRef target;
    std::vector<ObjectRef> points;  // at least two
    float speed = 2;
    float startPos = 0;  // where the first leg starts: 0 at point 0, 1 at point 1; not clamped

    int FromPoint() const { return fromPoint; }
    int ToPoint() const { return toPoint; }

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    bool Usable() const;
    Vec3 PointPosition(int i) const;
    int fromPoint = 0;
    int toPoint = 1;
};

}  // namespace kovra
