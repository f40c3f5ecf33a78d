// What a hard hit looks and sounds like: a floating "+N" at the bone, a blood burst, a camera
// shake and a short slow motion scaled by the impulse, a crack sound chosen by strength, and on
// the result the run's damage by body part with the best-damage record. Presentation only: it
// reads the impacts the controller's impact counter hands it and never touches a body, the
// damage or the engine's random source. A run without a renderer keeps the damage by part, the
// cracks and the slow motion only. The scene's one instance is `instance`. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "KovraGame/Scripts/ImpactCounter.h"
#include "platform/engine.h"

namespace kovra {

class ParticleSystem;

class ImpactFeedback : public Component, public ImpactListener {
public:
    static inline ImpactFeedback* instance = nullptr;

    enum Part { HEAD, TORSO, ARMS, LEGS, PART_COUNT };
    static Part PartOfBone(const std::string& boneName);
    // 0 for a touch at the counting threshold, 1 for a hit worth showing at full size.
    static float Strength(float impulse);

    // Authored.
    ObjectRef floatingTextHolder;           // full-screen widget under the canvas for the "+N" texts
    std::vector<AudioClipRef> crackSounds;  // from the lightest crack to the heaviest
    ObjectRef WinPartsText;                 // result: damage by body part
    ObjectRef WinBestText;                  // result: the best damage so far
    ObjectRef WinNewBest;                   // result: shown when this run beat the record
    bool slowMotion = true;
    bool cameraShake = true;

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // A bone's counted impact (already added to the run's damage), from the controller's counter.
    void OnImpact(const Impact& impact) override;

    int PartDamage(Part part) const { return partDamage_[part]; }
    float SlowMotionLeft() const { return slowLeft_; }
    static int BestDamage();  // stored under "BestDamage", 0 before the first run

private:
    struct Floater {
        ObjectRef object;
        Vec3 world;
        float age = -1;  // seconds up, -1 when free
        float size = 40;
        int amount = 0;
    };
    struct Splat {
        ObjectRef object;
        float age = -1;  // seconds on the ground, -1 when free
        float size = 0;
    };
    static constexpr int FLOATERS = 8;
    static constexpr int SPLATS = 12;
    static constexpr int PARTICLES = 240;

    std::array<int, PART_COUNT> partDamage_{};
    std::array<Floater, FLOATERS> floaters_{};
    std::array<Splat, SPLATS> splats_{};
    int nextSplat_ = 0;
    int nextFloater_ = 0;
    ObjectRef particleObject_;
    int nextParticle_ = 0;
    float shake_ = 0;          // metres of shake now; decays
    float shakeTime_ = 0;      // phase of the shake wave
    float slowLeft_ = 0;       // seconds of slow motion left (unscaled)
    float slowDepth_ = 0;      // 0 to 1: how slow at the deepest
    float appliedScale_ = -1;  // the time scale this component set last, -1 when it holds none
    float lastCrack_ = -1;     // unscaled seconds since the last crack sound, -1 before any
    bool resultShown_ = false;
    bool drawn_ = true;  // a renderer shows the effects (not a headless run)
    float newBestAge_ = -1;
    uint32_t rng_ = 0x9e3779b9u;  // our own: the engine's random source must not move

    float NextRandom();  // [0, 1)
    void SpawnFloater(Vec3 point, int amount, float strength);
    void SpawnBlood(Vec3 point, float strength);
    void SpawnSplat(Vec3 point, float strength);
    void UpdateSplats(float dt);
    void UpdateFloaters(float dt);
    void UpdateParticles(float dt);
    void UpdateShake(float dt);
    void UpdateSlowMotion(float dt);
    void ShowResult();
};

}  // namespace kovra
