#include "KovraGame/Scripts/RagdollRigidBody.h"

#include <cmath>
#include <cstdio>

#include "KovraGame/Scripts/BurstPool.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/RunRecorder.h"
#include "KovraGame/Scripts/SceneHelpers.h"
#include "platform/physics.h"

namespace kovra {

float RagdollRigidBody::BloodScale(float magnitude) {
    float s = magnitude / 200.0f;
    return s > 2.0f ? 3.0f : s;
}

void RagdollRigidBody::VisitFields(FieldVisitor& v) { v.Field("bloodEffect", bloodEffect); }

// The blood template is read now, with the scene, not at the first hard impact of a drive, and
// the bursts the impacts wake are made now too.
void RagdollRigidBody::OnCreated() {
    if (bloodEffect.Empty() || !bloodEffect.Root()) return;
    BurstPool::For(bloodEffect).Prepare();
}

void RagdollRigidBody::OnContactBegin(const Collision& collision) {
    // Cheap tests first: most contacts of a run are light touches or fall outside GO. A touch
    // the sides met too slowly for (a bone settling, or pressed by a body resting on it) pays
    // nothing, however hard the press.
    if (!collision.impact) return;
    MyLevelManager* manager = MyLevelManager::instance;
    if (!manager || manager->currentState != MyLevelManager::State::GO) return;
    if (manager->GetPlayedSec() < COUNT_AFTER) return;
    float m = collision.impulse.Magnitude();
    if (!(m > MIN_IMPULSE)) return;

    char magnitude[32];
    std::snprintf(magnitude, sizeof magnitude, "%.2f", static_cast<double>(m));
    static std::string line;  // kept between impacts: logging one allocates nothing
    line.assign("transform=").append(GetObject().Name()).append("collision.impulse.magnitude = ").append(magnitude);
    Log::Info(line);
    const Vec3 at = collision.contactCount > 0 ? collision.GetContact(0).point : GetObject().Position();
    manager->Impacts().Report(GetObject(), m, at);

    if (bloodEffect.Empty()) return;
    float scale = BloodScale(m);
    for (int i = 0; i < collision.contactCount && i < Collision::MAX_CONTACTS; ++i) {
        if (Random::Range(0, 100) > BLOOD_CHANCE_PERCENT - 1) break;
        const ContactPoint& point = collision.GetContact(i);
        Object* effect = BurstPool::For(bloodEffect).Take(point.point, FromToRotation(Vec3::Up(), point.normal));
        if (effect) effect->SetLocalScale({scale, scale, scale});
        if (RunRecorder* recorder = RunRecorder::instance) recorder->OnBloodBurst(point.point, scale);
    }
}

}  // namespace kovra
