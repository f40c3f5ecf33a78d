/*
 * Turns counted impacts into short-lived effects and a damage sum per body part. OnImpact starts
 * or strengthens effects; OnFrame ages them and, once the level manager reaches FINISH, fills in
 * the result texts a single time. Floaters, stains and blood particles come from fixed pools used
 * in rotation, so a new one replaces the oldest when a pool is full. Slow motion shares the global
 * time scale with other code, and appliedScale_ records the value set here so that a foreign
 * change can be told apart.
 */
#include "KovraGame/Scripts/ImpactFeedback.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kovra {

namespace {
constexpr const char* BEST_DAMAGE_KEY = "BestDamage";
constexpr int MIN_FLOATER_AMOUNT = 5;  // smaller hits only count; a "+1" cloud is noise
constexpr float CRACK_MIN_IMPULSE = 15;
constexpr float CRACK_GAP = 0.08f;      // seconds between two cracks: a pile-up is one sound
constexpr float SLOW_MIN_IMPULSE = 60;  // about the hardest twentieth of the hits
constexpr float SLOW_SECONDS = 0.45f;   // unscaled, from the hit back to full speed
constexpr float FLOATER_SECONDS = 1.0f;
constexpr float MERGE_SECONDS = 0.2f;

void SetText(const ObjectRef& ref, const std::string& text) {
    if (Object* o = ref.Get())
        if (Text* t = o->GetComponent<Text>()) t->text = text;
}
}  // namespace

void ImpactFeedback::VisitFields(FieldVisitor& v) {
    v.Field("floatingTextHolder", floatingTextHolder);
    v.Field("crackSounds", crackSounds);
    v.Field("WinPartsText", WinPartsText);
    v.Field("WinBestText", WinBestText);
    v.Field("WinNewBest", WinNewBest);
    v.Field("slowMotion", slowMotion);
    v.Field("cameraShake", cameraShake);
}

// The tests are case-sensitive and run in order, so a name that matches two groups takes the
// first: head, then arms, then legs. A name that matches none counts as torso.
ImpactFeedback::Part ImpactFeedback::PartOfBone(const std::string& name) {
    auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
    if (has("head") || has("Head") || has("neck") || has("Neck")) return HEAD;
    if (has("Arm") || has("arm") || has("hand") || has("Hand")) return ARMS;
    if (has("Leg") || has("leg") || has("foot") || has("Foot")) return LEGS;
    return TORSO;
}

// Linear from 5 to 200 and clamped outside: 5 gives 0, 102.5 gives 0.5, 200 and above give 1.
float ImpactFeedback::Strength(float impulse) { return Clamp01((impulse - 5.0f) / 195.0f); }

int ImpactFeedback::BestDamage() { return PreferenceStore::GetInt(BEST_DAMAGE_KEY, 0); }

void ImpactFeedback::OnCreated() { instance = this; }

void ImpactFeedback::OnDestroyed() {
    // Cleared only if it still points here, so a newer instance that has already registered itself
    // is kept.
    if (instance == this) instance = nullptr;
    // A slow motion of ours must not outlive the scene.
    if (appliedScale_ >= 0 && Time::TimeScale() == appliedScale_) Time::SetTimeScale(1);
}

void ImpactFeedback::OnFirstFrame() {
    // The handler goes in the last slot, so the damage total and the recording have taken the hit
    // before any effect starts.
    if (MyLevelManager* m = MyLevelManager::instance) m->Impacts().Listen(ImpactCounter::FEEDBACK, this, this);
    if (Object* o = WinNewBest.Get()) o->SetActive(false);
    // What only a picture shows (the "+N" texts, blood, stains, the shake) is neither made nor
    // updated in a run without one; the damage by part, the cracks and the slow motion still are.
    drawn_ = !App::IsHeadless();
    if (!drawn_) return;
    if (Object* holder = floatingTextHolder.Get()) {
        for (int i = 0; i < FLOATERS; ++i) {
            Object* o = CreateObject("ImpactFloater" + std::to_string(i), holder);
            auto* rt = o->AddComponent<RectTransform>();
            // Both anchors sit at the holder's origin corner, which is why UpdateFloaters
            // subtracts the holder's screen position.
            rt->anchorMin = rt->anchorMax = {0, 0};
            rt->sizeDelta = {320, 90};
            auto* text = o->AddComponent<Text>();
            text->color = {1, 0.9f, 0.2f, 1};
            auto* outline = o->AddComponent<Outline>();
            outline->effectColor = {0.25f, 0, 0, 0.9f};
            outline->effectDistance = {3, -3};
            o->SetActive(false);
            floaters_[i].object = o;
        }
    }
    for (int i = 0; i < SPLATS; ++i) {
        Object* o = CreateObject("ImpactSplat" + std::to_string(i), &GetObject());
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = "sphere";
        mr->color = {0.45f, 0.02f, 0.03f, 1};
        mr->castShadows = false;
        o->SetActive(false);
        splats_[i].object = o;
    }
    Object* burst = CreateObject("ImpactBlood", &GetObject());
    auto* ps = burst->AddComponent<ParticleSystem>();
    ps->particles.resize(PARTICLES);  // the pool: nothing is allocated per hit
    particleObject_ = burst;
}

// A xorshift step on the private state, which must never be zero or it would stay zero. The top 24
// bits divided by 2^24 fit a float exactly, so the result stays below 1.
float ImpactFeedback::NextRandom() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ImpactFeedback::OnImpact(const Impact& impact) {
    if (!IsLive()) return;
    const float impulse = impact.impulse;
    const Vec3 point = impact.point;
    const Object& bone = *impact.bone;
    const int amount = impact.damage;
    int& part = partDamage_[PartOfBone(bone.Name())];
    // Added in 64 bits and capped, so a huge hit leaves the sum at INT_MAX instead of overflowing.
    part = static_cast<int>(std::min<int64_t>(INT_MAX, static_cast<int64_t>(part) + amount));

    const float t = Strength(impulse);
    if (drawn_) {
        if (amount >= MIN_FLOATER_AMOUNT) SpawnFloater(point, amount, t);
        SpawnBlood(point, t);
        // A contact below the bone's middle is the ground (or a ramp) under it: leave a stain there.
        if (t > 0.15f && point.y < bone.Position().y - 0.03f) SpawnSplat(point, t);
        // The stronger shake wins rather than the sum, so a pile-up never goes beyond 0.36.
        if (cameraShake) shake_ = std::max(shake_, 0.04f + 0.32f * t);
    }
    if (impulse >= CRACK_MIN_IMPULSE && !crackSounds.empty() && SoundManager::instance &&
        (lastCrack_ < 0 || lastCrack_ >= CRACK_GAP)) {
        const size_t n = crackSounds.size();
        // Strength picks the clip: with four clips, 0.5 gives index 2. A strength of 1 would give
        // 4, one past the end, hence the cap at n - 1.
        SoundManager::instance->PlayOneShot(
            crackSounds[std::min(n - 1, static_cast<size_t>(t * static_cast<float>(n)))]);
        lastCrack_ = 0;
    }
    // Only from full speed or our own slow motion: a held clock (tutorial, a question) stays held.
    const float scale = Time::TimeScale();
    if (slowMotion && impulse >= SLOW_MIN_IMPULSE && (scale == 1.0f || scale == appliedScale_)) {
        // A hit during slow motion restarts the timer and keeps the deeper of the two depths. An
        // impulse of 60 has strength 0.28 and depth 0.53, so time runs at about 0.47; from 200
        // upwards the depth is 0.75 and time runs at 0.25.
        slowDepth_ = std::max(slowLeft_ > 0 ? slowDepth_ : 0.0f, 0.45f + 0.3f * t);
        slowLeft_ = SLOW_SECONDS;
        appliedScale_ = 1.0f - slowDepth_;
        Time::SetTimeScale(appliedScale_);
    }
}

void ImpactFeedback::SpawnFloater(Vec3 point, int amount, float strength) {
    // Hits a moment apart (a body landing on several bones) read as one number, not a pile.
    Floater& last = floaters_[(nextFloater_ + FLOATERS - 1) % FLOATERS];
    // Only the floater used last can take the hit. Its age restarts with each merge, so a chain of
    // hits less than 0.2 s apart keeps growing one number: 12 and then 9 show as "+21", still at
    // the first hit's place.
    const bool merge = last.age >= 0 && last.age < MERGE_SECONDS && last.object.Get();
    Floater& f = merge ? last : floaters_[nextFloater_];
    if (!merge) nextFloater_ = (nextFloater_ + 1) % FLOATERS;
    Object* o = f.object.Get();
    if (!o) return;
    if (merge) {
        amount = static_cast<int>(std::min<int64_t>(INT_MAX, static_cast<int64_t>(f.amount) + amount));
        // The size follows the merged total, so many small hits can grow into a large number.
        strength = std::max(strength, Strength(static_cast<float>(amount)));
    } else {
        f.world = point;
    }
    f.amount = amount;
    f.age = 0;
    f.size = 40 + 44 * strength;
    if (Text* text = o->GetComponent<Text>()) {
        char label[16];
        std::snprintf(label, sizeof label, "+%d", amount);
        text->text = label;  // fits the string's own buffer: no allocation per hit
        text->fontSize = f.size;
        text->color = {1, 0.9f - 0.7f * strength, 0.2f - 0.15f * strength, 1};
    }
    o->SetActive(true);
}

void ImpactFeedback::SpawnBlood(Vec3 point, float strength) {
    Object* o = particleObject_.Get();
    auto* ps = o ? o->GetComponent<ParticleSystem>() : nullptr;
    // The empty test also protects the modulo by the pool's size below.
    if (!ps || ps->particles.empty()) return;
    // From 16 to 60 particles, so the pool of 240 holds four of the largest bursts before live
    // drops are overwritten.
    const int count = 16 + static_cast<int>(44 * strength);
    for (int i = 0; i < count; ++i) {
        Particle& p = ps->particles[static_cast<size_t>(nextParticle_)];
        nextParticle_ = (nextParticle_ + 1) % static_cast<int>(ps->particles.size());
        // The more a drop goes up, the less it goes sideways: the horizontal factor falls from
        // 0.85 to 0.5 as `up` rises from 0.3 to 1.
        const float a = NextRandom() * 6.2831853f, up = 0.3f + 0.7f * NextRandom();
        const float speed = (2.5f + 4.5f * strength) * (0.5f + 0.5f * NextRandom());
        p.position = point + Vec3{0, 0.1f, 0};
        p.velocity = Vec3{std::cos(a) * (1 - up * 0.5f), up, std::sin(a) * (1 - up * 0.5f)} * speed;
        // Large and bright enough to read from the default view, eight metres behind.
        p.size = (0.14f + 0.2f * strength) * (0.6f + 0.4f * NextRandom());
        const float shade = 0.7f + 0.3f * NextRandom();
        p.color = {shade, 0.04f, 0.05f, 1};
        p.life = 0.55f + 0.4f * NextRandom();
    }
}

void ImpactFeedback::SpawnSplat(Vec3 point, float strength) {
    Splat& s = splats_[nextSplat_];
    nextSplat_ = (nextSplat_ + 1) % SPLATS;
    Object* o = s.object.Get();
    if (!o) return;
    s.age = 0;
    s.size = 0.35f + 0.75f * strength;
    o->SetPosition({point.x, point.y + 0.015f, point.z});
    o->SetLocalRotation(Quat::AngleAxis(NextRandom() * 360.0f, Vec3::Up()));
    // About the size UpdateSplats gives at age 0, where its growth factor is 0.4, so the first
    // update causes no jump.
    o->SetLocalScale({s.size * 0.4f, 0.02f, s.size * 0.3f});
    o->SetActive(true);
}

void ImpactFeedback::UpdateSplats(float dt) {
    for (Splat& s : splats_) {
        if (s.age < 0) continue;
        Object* o = s.object.Get();
        s.age += dt;
        if (!o || s.age > 8) {
            s.age = -1;
            if (o) o->SetActive(false);
            continue;
        }
        // Spreads out in the first moment, shrinks away at the end.
        const float grow = std::min(1.0f, 0.4f + s.age * 6), fade = Clamp01((8 - s.age) / 1.5f);
        const float k = s.size * grow * fade;
        o->SetLocalScale({k, 0.02f, k * 0.8f});
    }
}

void ImpactFeedback::OnFrame() {
    const float real = Time::UnscaledDeltaTime();
    if (lastCrack_ >= 0) lastCrack_ += real;
    if (drawn_) {
        UpdateFloaters(real);
        UpdateParticles(Time::DeltaTime());  // the blood slows down with the game
        UpdateSplats(Time::DeltaTime());
        UpdateShake(real);
    }
    // Runs on unscaled time; with scaled time the slow motion would stretch its own length.
    UpdateSlowMotion(real);
    MyLevelManager* manager = MyLevelManager::instance;
    if (!resultShown_ && manager && manager->currentState == MyLevelManager::State::FINISH) ShowResult();
    if (newBestAge_ >= 0) {
        newBestAge_ += real;
        if (Object* o = WinNewBest.Get()) {
            // A pop, then a gentle pulse.
            const float pop =
                newBestAge_ < 0.25f ? 0.6f + 1.8f * newBestAge_ : 1.0f + 0.06f * std::sin(newBestAge_ * 6.0f);
            // The pop climbs from 0.6 to 1.05 in the first quarter second and the sine takes over
            // at about 1.06, so the two join without a visible step.
            o->SetLocalScale({pop, pop, 1});
        }
    }
}

void ImpactFeedback::UpdateFloaters(float dt) {
    Camera* camera = nullptr;
    const Canvas* canvas = nullptr;
    Rect holder{};
    for (Floater& f : floaters_) {
        if (f.age < 0) continue;
        Object* o = f.object.Get();
        f.age += dt;
        if (!o || f.age >= FLOATER_SECONDS) {
            f.age = -1;
            if (o) o->SetActive(false);
            continue;
        }
        // Looked up only when a floater is up, and normally once per frame for all of them.
        if (!camera) {
            camera = Camera::Main();
            if (Object* h = floatingTextHolder.Get()) {
                canvas = h->GetComponentInParent<Canvas>();
                if (auto* rt = h->GetComponent<RectTransform>()) holder = rt->ScreenRect();
            }
        }
        const float k = canvas ? canvas->ScaleFactor() : 1.0f;
        Vec2 at;
        auto* rt = o->GetComponent<RectTransform>();
        if (!camera || !rt || !camera->WorldToScreen(f.world + Vec3{0, 0.9f + 0.9f * f.age, 0}, at)) {
            // Only hidden: the age runs on, so the text returns if its point comes back into view
            // in time.
            o->SetActive(false);
            continue;
        }
        o->SetActive(true);
        // Screen pixels become canvas units: a point at x 1000 with the holder at 100 and a scale
        // factor of 2 lands at 450.
        rt->anchoredPosition = {(at.x - holder.x) / k, (at.y - holder.y) / k};
        if (Text* text = o->GetComponent<Text>()) {
            const float left = FLOATER_SECONDS - f.age;
            text->color.a = Clamp01(left / 0.3f);
            // Grows from 0.6 of its size to the whole in 0.12 s (0.6 + 0.12 / 0.3 = 1), while the
            // alpha above fades over the last 0.3 s.
            text->fontSize = f.size * (f.age < 0.12f ? 0.6f + f.age / 0.3f : 1.0f);
        }
    }
}

void ImpactFeedback::UpdateParticles(float dt) {
    Object* o = particleObject_.Get();
    auto* ps = o ? o->GetComponent<ParticleSystem>() : nullptr;
    if (!ps || dt <= 0) return;
    for (Particle& p : ps->particles) {
        if (p.life <= 0) continue;
        p.velocity.y -= 9.81f * dt;
        p.position = p.position + p.velocity * dt;
        p.life -= dt;
        // Opaque until the last quarter second. The update that ends a life clamps the alpha to 0,
        // so a spent particle stays invisible until it is reused.
        p.color.a = Clamp01(p.life * 4);
    }
}

void ImpactFeedback::UpdateShake(float dt) {
    if (shake_ <= 0) return;
    Camera* camera = Camera::Main();
    // Exponential decay gives the same fade at any frame rate, halving about every 0.1 s.
    shake_ *= std::exp(-7.0f * dt);
    shakeTime_ += dt;
    // Snapped to zero before the offset is computed, so the last write puts the camera back in
    // place; after that the early return leaves it alone. The strongest shake, 0.36, gets here in
    // about 0.7 s.
    if (shake_ < 0.003f) shake_ = 0;
    if (!camera) return;
    const Vec3 local{std::sin(shakeTime_ * 47.0f) * shake_, std::sin(shakeTime_ * 39.0f + 1.3f) * shake_ * 0.7f, 0};
    // The sway is worked out along the camera's own axes and turned into world space, so it stays
    // sideways and vertical on screen whichever way the camera looks.
    camera->shakeOffset = camera->GetObject().Rotation() * local;
}

void ImpactFeedback::UpdateSlowMotion(float dt) {
    if (appliedScale_ < 0) return;
    const float scale = Time::TimeScale();
    // An exact comparison is meant: any other value shows that different code has set the speed
    // since.
    if (scale != appliedScale_) {
        if (scale == 0) return;  // held by a question or the tutorial: wait for it to hand back
        appliedScale_ = -1;      // someone else set the speed: theirs now
        slowLeft_ = 0;
        return;
    }
    slowLeft_ -= dt;
    if (slowLeft_ <= 0) {
        slowLeft_ = 0;
        appliedScale_ = -1;
        Time::SetTimeScale(1);
        return;
    }
    // Deepest just after the hit, then easing back to full speed.
    const float u = slowLeft_ / SLOW_SECONDS;
    // The full depth holds while u is at least 0.625, about the first 0.17 s, then eases off. With
    // depth 0.75 and u at 0.3125 the scale is 1 - 0.75 * 0.5 = 0.625.
    appliedScale_ = 1.0f - slowDepth_ * std::min(1.0f, u * 1.6f);
    Time::SetTimeScale(appliedScale_);
}

// Needs a live level manager, which OnFrame checks before calling. The flag goes up first, so the
// record is compared and stored once per instance.
void ImpactFeedback::ShowResult() {
    resultShown_ = true;
    const int damage = MyLevelManager::instance->DamageCount();
    SetText(WinPartsText, "HEAD " + std::to_string(partDamage_[HEAD]) + "    TORSO " +
                              std::to_string(partDamage_[TORSO]) + "    ARMS " + std::to_string(partDamage_[ARMS]) +
                              "    LEGS " + std::to_string(partDamage_[LEGS]));
    const int best = BestDamage();
    // A tie is no new record, and neither is a first run without damage, since the stored best
    // defaults to 0.
    if (damage > best) {
        PreferenceStore::SetInt(BEST_DAMAGE_KEY, damage);
        PreferenceStore::Save();
        SetText(WinBestText, "BEST " + std::to_string(damage));
        if (Object* o = WinNewBest.Get()) o->SetActive(true);
        // Zero starts the pop in OnFrame; the initial -1 keeps it off.
        newBestAge_ = 0;
    } else {
        SetText(WinBestText, "BEST " + std::to_string(best));
    }
}

}  // namespace kovra
