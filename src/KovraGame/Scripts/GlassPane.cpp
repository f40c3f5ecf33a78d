/*
 * Breaks a pane once, on the first trigger contact by something under the "Truck" or "Player" tag.
 * The contact plays the sound, leaves a particle burst at the pane's position and switches the
 * pane's object off.
 */
#include "KovraGame/Scripts/GlassPane.h"

#include <string>

#include "KovraGame/Scripts/SceneHelpers.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "platform/effects.h"
#include "platform/physics.h"

namespace kovra {

void GlassPane::VisitFields(FieldVisitor& v) {
    v.Field("shardColor", shardColor);
    v.Field("shards", shards);
}

void GlassPane::OnTriggerEnter(Collider& other) {
    if (broken_) return;
    const Object* node = &other.GetObject();
    if (!isUnderTag(node, "Truck") && !isUnderTag(node, "Player")) return;
    // Set before the effects, so another collider of the same truck or rider returns at the top.
    broken_ = true;
    Object& self = GetObject();
    static std::string line;  // kept between breaks: logging one allocates nothing
    Log::Info(line.assign("Glass broken: ").append(self.Name()).append(" by ").append(node->Name()));
    if (SoundManager* sound = SoundManager::instance) sound->PlayGlassSound();
    // Created without the pane as parent, since the pane is deactivated below.
    Object* burst = CreateObject(self.Name() + " shards");
    burst->SetPosition(self.Position());
    auto* shardsBurst = burst->AddComponent<ParticleBurst>();
    shardsBurst->count = shards;
    shardsBurst->speed = 5;
    shardsBurst->size = 0.07f;
    shardsBurst->lifetime = 0.9f;
    shardsBurst->spreadAngle = 85;
    shardsBurst->color = shardColor;
    self.SetActive(false);
}

}  // namespace kovra
