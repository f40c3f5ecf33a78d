// World queries: sphere overlap by layer mask, and the closest point of a body to a point (for
// explosion forces). Both use one reused query object, so they allocate nothing of their own.
#include <algorithm>

#include "backends/bullet/BulletPhysics.h"
#include "backends/bullet/BulletRecords.h"

namespace kovra {
namespace {

const BodyRecord* RecordOf(const btCollisionObject* o) { return static_cast<const BodyRecord*>(o->getUserPointer()); }

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query = nullptr;
    uint32_t mask = 0;
    std::vector<Collider*>* out = nullptr;
    size_t start = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const BodyRecord* r = RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return r && r->alive && !r->noSolid && (r->layerBits & mask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports pairs that are merely within its contact margin (a sphere 5 cm above
        // a box counts); only points that really touch or overlap make an overlap.
        if (cp.getDistance() > 1e-4f) return 0;
        bool targetIs0 = w0->getCollisionObject() != query;
        const BodyRecord* r = RecordOf((targetIs0 ? w0 : w1)->getCollisionObject());
        if (!r) return 0;
        int index = targetIs0 ? index0 : index1;
        Collider* c = r->collider;
        if (!c && !r->parts.empty())
            c = r->compound && index >= 0 && static_cast<size_t>(index) < r->parts.size() ? r->parts[index]
                                                                                          : r->parts[0];
        if (!c || !(mask >> (c->GetObject().Layer() & 31) & 1u)) return 0;
        if (std::find(out->begin() + static_cast<std::ptrdiff_t>(start), out->end(), c) == out->end())
            out->push_back(c);
        return 0;
    }
};

struct ClosestCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* target = nullptr;
    bool found = false;
    float distance = 0;
    btVector3 point{0, 0, 0};

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        if (found && d >= distance) return 0;
        found = true;
        distance = d;
        point = w0->getCollisionObject() == target ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB();
        return 0;
    }
};

}  // namespace

int BulletPhysics::OverlapSphere(Vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& out) {
    Flush();
    if (!(radius > 0) || mask.bits == 0) return 0;
    querySphere_->setUnscaledRadius(radius);
    queryObject_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    OverlapCallback cb;
    cb.query = queryObject_.get();
    cb.mask = mask.bits;
    cb.out = &out;
    cb.start = out.size();
    world_->contactTest(queryObject_.get(), cb);
    return static_cast<int>(out.size() - cb.start);
}

bool BulletPhysics::ClosestPoint(BodyRecord& body, Vec3 centre, float maxDistance, Vec3& point, float& distance,
                                 bool& inside) {
    Flush();
    if (!body.rb || body.noSolid) return false;
    // A tiny probe sphere: contactPairTest with a distance threshold reports the closest points
    // even when the two do not touch (a plain contactTest would cull by bounds).
    const float probe = 1e-3f;
    querySphere_->setUnscaledRadius(probe);
    queryObject_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    ClosestCallback cb;
    cb.target = body.rb;
    cb.m_closestDistanceThreshold = maxDistance;
    world_->contactPairTest(queryObject_.get(), body.rb, cb);
    if (!cb.found) return false;
    distance = cb.distance + probe;
    inside = distance <= 0;
    if (inside) distance = 0;
    point = FromBt(cb.point);
    return distance <= maxDistance;
}

}  // namespace kovra
