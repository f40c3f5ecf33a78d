/*
 * Finds a template's pool by linear search, creating it on first use, then serves bursts by waking
 * an inactive entry or instantiating another. Being inactive is what marks an entry as free, so a
 * kept burst must go to sleep when done.
 */
#include "KovraGame/Scripts/BurstPool.h"

#include <memory>

#include "platform/effects.h"

namespace kovra {

BurstPool& BurstPool::For(const TemplateRef& templ) {
    // Held by pointer, so references already handed out stay valid when another template makes
    // this vector grow.
    static std::vector<std::unique_ptr<BurstPool>> pools;
    for (auto& pool : pools)
        if (pool->templ_ == templ) return *pool;
    pools.push_back(std::unique_ptr<BurstPool>(new BurstPool(templ)));
    pools.back()->objects_.reserve(MOST);
    return *pools.back();
}

Object* BurstPool::Make(Vec3 position, Quat rotation, bool keep) {
    Object* object = Instantiate(templ_, position, rotation);
    if (!object) return nullptr;
    // One the pool does not keep destroys itself as it always did, or it would never wake again.
    if (ParticleBurst* burst = object->GetComponent<ParticleBurst>()) burst->sleepWhenDone = keep;
    return object;
}

void BurstPool::Prepare() {
    size_t alive = 0;
    for (const ObjectRef& ref : objects_) alive += ref.Get() != nullptr;
    if (alive >= PREMADE) return;
    objects_.clear();
    for (size_t i = 0; i < PREMADE; ++i) {
        Object* object = Make(Vec3{}, Quat{}, true);
        if (!object) return;
        object->SetActive(false);
        objects_.push_back(object);
    }
}

Object* BurstPool::Take(Vec3 position, Quat rotation) {
    ObjectRef* free = nullptr;
    for (ObjectRef& ref : objects_) {
        Object* object = ref.Get();
        if (!object) {
            if (!free) free = &ref;
            continue;
        }
        if (object->ActiveSelf() || object->IsDestroyPending()) continue;
        object->SetPositionAndRotation(position, rotation);
        object->SetActive(true);
        return object;
    }
    // A dead slot allows keeping even at the limit: with 64 entries and one destroyed, the new
    // burst takes its slot; with all 64 busy, it is returned untracked.
    const bool keep = free || objects_.size() < MOST;
    Object* object = Make(position, rotation, keep);
    if (!object || !keep) return object;
    if (free) *free = object;
    else objects_.push_back(object);
    return object;
}

}  // namespace kovra
