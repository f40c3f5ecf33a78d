/*
 * Heads the target for the current goal point each frame, after the first frame has placed it on
 * the opening leg; both check the references again, so one lost point idles the whole patrol.
 */
#include "KovraGame/Scripts/MyPathFollow.h"

#include "KovraGame/Scripts/SceneHelpers.h"
#include "platform/debug.h"

namespace kovra {

void MyPathFollow::VisitFields(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("points", points);
    v.Field("speed", speed);
    v.Field("startPos", startPos);
}

bool MyPathFollow::Usable() const {
    if (!target || points.size() < 2) return false;
    for (const ObjectRef& p : points)
        if (!p) return false;
    return true;
}

Vec3 MyPathFollow::PointPosition(int i) const {
    KOVRA_ASSERT(i >= 0 && static_cast<size_t>(i) < points.size() && points[static_cast<size_t>(i)],
                 "MyPathFollow::PointPosition: no such point");
    return points[static_cast<size_t>(i)]->Position();
}

void MyPathFollow::OnFirstFrame() {
    fromPoint = 0;
    toPoint = 1;
    if (!Usable()) {
        Log::Error("MyPathFollow on " + GetObject().Name() + ": needs a target and at least two points; it stays idle");
        return;
    }
    Vec3 p0 = PointPosition(0), p1 = PointPosition(1);
    // Linear blend: with x at 0 and 8, a startPos of 0.25 gives 0 * 0.75 + 8 * 0.25 = 2.
    target->SetPosition(p0 * (1 - startPos) + p1 * startPos);
    target->SetRotation(LookRotation(p1 - p0));
}

void MyPathFollow::OnFrame() {
    if (!Usable()) return;
    int n = static_cast<int>(points.size());
    Vec3 goal = PointPosition(toPoint);
    if (Vec3::Distance(target->Position(), goal) < ARRIVE_DISTANCE) {
        // Each index wraps by itself, so three points give legs 0-1, 1-2, 2-0. The target is not
        // snapped to the point and rests this frame.
        fromPoint = fromPoint + 1 >= n ? 0 : fromPoint + 1;
        toPoint = toPoint + 1 >= n ? 0 : toPoint + 1;
        return;
    }
    // Faces along the leg from point to point, since the target may start it slightly off that
    // line.
    target->SetRotation(LookRotation(goal - PointPosition(fromPoint)));
    target->SetPosition(MoveTowards(target->Position(), goal, speed * Time::DeltaTime()));
}

}  // namespace kovra
