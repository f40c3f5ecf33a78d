// The camera's clearance: one walk over the drawn meshes per late frame, each judged by the box of
// its mesh in its object's frame, against the segment from the look-at target to the camera.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/MeshFile.h"
#include "platform/camera_rig.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"

namespace kovra {

namespace {

constexpr float FAINT_ALPHA = 0.5f;  // fainter meshes (zones, glass) never block

// Where the segment o + t·d (t in [0, 1]) enters and leaves the box [lo, hi]; false when it misses.
bool SegmentBox(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi, float& enter, float& exit) {
    enter = -std::numeric_limits<float>::infinity();
    exit = std::numeric_limits<float>::infinity();
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ds[i]) < 1e-9f) {
            if (os[i] < los[i] || os[i] > his[i]) return false;
            continue;
        }
        float a = (los[i] - os[i]) / ds[i], b = (his[i] - os[i]) / ds[i];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        exit = std::min(exit, b);
        if (enter > exit) return false;
    }
    return exit >= 0 && enter <= 1;
}

}  // namespace

struct CameraClearance::Walk {
    Vec3 target, camera;
    float length = 0;
    float blockShare = 0;  // obstacle radius over its distance from the camera that blocks
    float nearest = 1;     // the smallest entry along the segment of a blocking obstacle
    const Object* subject = nullptr;
    const Object* carrier = nullptr;
};

void CameraClearance::VisitFields(FieldVisitor& v) {
    v.Field("margin", margin);
    v.Field("minDistance", minDistance);
    v.Field("screenShare", screenShare);
    v.Field("fadeAlpha", fadeAlpha);
    v.Field("releaseSpeed", releaseSpeed);
    v.Field("inHeadless", inHeadless);
}

void CameraClearance::SetSubject(Object* subject, Object* carrier) {
    subject_ = subject;
    carrier_ = carrier;
}

bool CameraClearance::LocalBounds(const std::string& mesh, Vec3& lo, Vec3& hi) {
    // The primitives are unit sized and centred (platform/render.h).
    if (mesh == "box" || mesh == "sphere") {
        lo = {-0.5f, -0.5f, -0.5f};
        hi = {0.5f, 0.5f, 0.5f};
        return true;
    }
    if (mesh == "capsule" || mesh == "cylinder") {
        lo = {-0.5f, -1, -0.5f};
        hi = {0.5f, 1, 0.5f};
        return true;
    }
    if (mesh == "plane") {
        lo = {-0.5f, -0.01f, -0.5f};
        hi = {0.5f, 0.01f, 0.5f};
        return true;
    }
    auto it = meshBounds_.find(mesh);
    if (it == meshBounds_.end()) {
        std::string error;
        std::pair<Vec3, Vec3> box{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};  // drawn as a box then
        if (const MeshFile* file = MeshFiles::Load(mesh, error)) {
            box = {file->positions.front(), file->positions.front()};
            for (Vec3 p : file->positions) {
                box.first = {std::min(box.first.x, p.x), std::min(box.first.y, p.y), std::min(box.first.z, p.z)};
                box.second = {std::max(box.second.x, p.x), std::max(box.second.y, p.y), std::max(box.second.z, p.z)};
            }
        }
        it = meshBounds_.emplace(mesh, box).first;
    }
    lo = it->second.first;
    hi = it->second.second;
    return true;
}

void CameraClearance::Fade(Component& renderer, float& alpha) {
    for (Faded& f : faded_)
        if (f.renderer == renderer.Handle()) {
            f.stamp = stamp_;
            return;
        }
    faded_.push_back({renderer.Handle(), alpha, stamp_});
    alpha = std::min(alpha, fadeAlpha);
}

void CameraClearance::RestoreStale() {
    for (size_t i = 0; i < faded_.size();) {
        Faded& f = faded_[i];
        if (f.stamp == stamp_) {
            ++i;
            continue;
        }
        if (auto* mr = static_cast<MeshRenderer*>(f.renderer.Get())) mr->color.a = f.alpha;
        f = faded_.back();
        faded_.pop_back();
    }
}

void CameraClearance::Visit(Object& object, Vec3 p, Quat r, Vec3 s, bool carried, Walk& walk) {
    if (!object.ActiveSelf() || object.IsDestroyPending() || &object == walk.subject) return;
    p = p + r * Vec3::Scale(s, object.LocalPosition());
    r = r * object.LocalRotation();
    s = Vec3::Scale(s, object.LocalScale());
    carried = carried || &object == walk.carrier;
    for (Component* c : object.Components()) {
        auto* mr = dynamic_cast<MeshRenderer*>(c);
        if (!mr || !mr->Enabled()) continue;
        bool fadedByUs = false;
        for (const Faded& f : faded_) fadedByUs = fadedByUs || f.renderer == mr->Handle();
        if (mr->color.a < FAINT_ALPHA && !fadedByUs) continue;
        Vec3 lo, hi;
        if (!LocalBounds(mr->mesh, lo, hi) || s.x == 0 || s.y == 0 || s.z == 0) continue;
        // Most meshes are far from the line: their bounding sphere says so before any box test.
        const Vec3 centre = p + r * Vec3::Scale(s, (lo + hi) * 0.5f);
        const float radius = Vec3::Scale(s, (hi - lo) * 0.5f).Magnitude();
        const Vec3 line = walk.camera - walk.target;
        const float along = std::clamp(Vec3::Dot(centre - walk.target, line) / (walk.length * walk.length), 0.0f, 1.0f);
        if ((walk.target + line * along - centre).SqrMagnitude() > radius * radius) continue;
        const Quat inv = r.Inverse();
        const Vec3 o = SafeDivide(inv * (walk.target - p), s);
        const Vec3 d = SafeDivide(inv * (walk.camera - p), s) - o;
        float enter = 0, exit = 0;
        if (!SegmentBox(o, d, lo, hi, enter, exit)) continue;
        if (carried) {
            Fade(*mr, mr->color.a);
            continue;
        }
        if (enter <= 0) continue;  // the target is inside: nothing to pull in for
        const float fromCamera = std::max((1 - enter) * walk.length, 0.01f);
        if (radius / fromCamera >= walk.blockShare) walk.nearest = std::min(walk.nearest, enter);
    }
    for (Object* child : object.Children())
        if (child) Visit(*child, p, r, s, carried, walk);
}

void CameraClearance::Adjust(Vec3& position, const Object& lookAt, float fieldOfViewDegrees) {
    if (App::IsHeadless() && !inHeadless) return;
    ++stamp_;
    const Vec3 target = lookAt.Position();
    Walk walk;
    walk.target = target;
    walk.camera = position;
    walk.length = Vec3::Distance(position, target);
    // An obstacle of radius r at distance d covers about r / (d·tan(fov/2)) of the screen's height.
    walk.blockShare = screenShare * std::tan(std::clamp(fieldOfViewDegrees, 1.0f, 179.0f) * 0.5f * DEG_TO_RAD);
    walk.subject = subject_.Get() ? subject_.Get() : &lookAt;
    walk.carrier = carrier_.Get();
    if (walk.length > 1e-4f)
        for (Object* root : RootObjects())
            if (root) Visit(*root, {}, Quat::Identity(), Vec3::One(), false, walk);
    RestoreStale();
    if (walk.length <= 1e-4f) return;

    float allowed = walk.length;
    if (walk.nearest < 1) allowed = std::max(walk.nearest * walk.length - margin, std::min(minDistance, walk.length));
    if (distance_ < 0 || allowed < distance_) {
        distance_ = allowed;  // pulled in at once: the obstacle is never seen from behind
    } else {
        distance_ = std::min(allowed, distance_ + releaseSpeed * Time::UnscaledDeltaTime());
    }
    if (distance_ >= walk.length) {
        distance_ = -1;
        return;
    }
    position = target + (position - target) * (distance_ / walk.length);
}

void CameraClearance::OnDestroyed() {
    stamp_ += 2;  // nothing is in the way of a camera that is gone
    RestoreStale();
}

}  // namespace kovra
