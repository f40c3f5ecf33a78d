// Objects, components and their handles: slot allocation, the transform hierarchy, activation
// with its hooks, and destruction at the end of the frame.
#include <algorithm>
#include <atomic>
#include <cassert>

#include "engine/EngineState.h"
#include "engine/TransformStamps.h"
#include "platform/debug.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/runtime.h"

namespace kovra {

// ---- handles ----

ObjectRef::ObjectRef(const Object* object)
    : index(object ? object->SlotIndex() : 0), generation(object ? object->Generation() : 0) {}

// A generation of 0 marks the null handle, so index 0 stays usable as a real slot. Freeing an
// object raises its slot's generation: a handle {5, 3} gives nullptr once slot 5 moves on to
// generation 4, even when a new object lives there.
Object* ObjectRef::Get() const {
    if (generation == 0) return nullptr;
    EngineState* s = EngineState::CurrentOrNull();
    if (!s || index >= s->objects.size()) return nullptr;
    auto& slot = s->objects[index];
    return slot.generation == generation ? slot.object.get() : nullptr;
}

// Same generation check as ObjectRef::Get, on the component slots. Those hold raw pointers; the
// component itself is deleted by the flush code, which clears the pointer and raises the
// generation together.
Component* ComponentHandle::Get() const {
    if (generation == 0) return nullptr;
    EngineState* s = EngineState::CurrentOrNull();
    if (!s || index >= s->components.size()) return nullptr;
    auto& slot = s->components[index];
    return slot.generation == generation ? slot.component : nullptr;
}

// ---- components ----

Component::~Component() = default;

// Goes false as soon as the component or its object is marked for destruction, although the memory
// stays until the flush.
bool Component::IsLive() const {
    return enabled_ && object_ && object_->ActiveInHierarchy() && !(flags_ & COMPONENT_DESTROYED);
}

// Flips the flag and runs no hook. OnActivated and OnDeactivated follow the object's activation in
// RefreshActive, which does not look at this flag.
void Component::SetEnabled(bool enabled) { enabled_ = enabled; }

// ---- objects: transform ----

void Object::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("object " + name_ + ": layer " + std::to_string(layer) + " is outside 0..31; kept " +
                   std::to_string(layer_));
        return;
    }
    layer_ = layer;
}

namespace {
// Change stamps for the world-pose cache; one clock for every engine, so a stamp never repeats.
std::atomic<uint64_t> g_poseClock{1};
}  // namespace

// The clock starts at 1, which leaves 0 free to mean "never derived" in ChangedSince.
uint64_t TransformStamps::Now() { return g_poseClock.load(std::memory_order_relaxed); }

// Walks up to the root, because a move of any ancestor moves this object too. Changing a parent
// therefore costs nothing for its children until one of them is asked for its pose.
bool TransformStamps::ChangedSince(const Object& object, uint64_t stamp) {
    if (stamp == 0) return true;
    for (const Object* o = &object; o; o = o->parent_)
        if (o->changeStamp_ > stamp) return true;
    return false;
}

// fetch_add returns the old value, so the +1 makes the stamp equal to the new clock. With the
// clock at 1, the first change gets stamp 2; a pose derived then is kept with 2, and the next
// change gets 3, which is above 2 and forces a new walk.
void Object::Touched() { changeStamp_ = g_poseClock.fetch_add(1, std::memory_order_relaxed) + 1; }

void Object::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touched();
}
void Object::SetLocalRotation(Quat r) {
    localRotation_ = r.Normalized();
    Touched();
}
// Keeps the quaternion to the bit, without the rounding of SetLocalRotation. The caller has to
// pass a unit quaternion, since the pose maths uses it as it is.
void Object::SetLocalRotationExact(Quat r) {
    localRotation_ = r;
    Touched();
}
void Object::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touched();
}

// World pose in one walk up the parents: p' = R_parent (S_parent ⊙ p) + T_parent. Kept until
// something on the way up changes: the walk is a pure function of the local placements, so a
// kept pose is the one a new walk would give, to the bit (deriving a child from its parent's kept
// pose instead would round differently and move every run).
void Object::DerivePose() const {
    // Const callers still refresh the kept pose here, so reading a pose writes to the object.
    if (!TransformStamps::ChangedSince(*this, worldStamp_)) return;
    Vec3 p = localPosition_;
    Quat r = localRotation_;
    Vec3 sc = localScale_;
    for (const Object* a = parent_; a; a = a->parent_) {
        // Scale, then rotate, then move. An unrotated parent at x = 10 with scale 2 takes a child
        // at local x = 1 to 2 * 1 + 10 = 12.
        p = a->localRotation_ * Vec3::Scale(a->localScale_, p) + a->localPosition_;
        r = a->localRotation_ * r;
        // Scales multiply per axis and leave rotation out, so below a rotated, unevenly scaled
        // parent the result is an approximation.
        sc = Vec3::Scale(a->localScale_, sc);
    }
    worldPosition_ = p;
    worldRotation_ = r;
    worldScale_ = sc;
    // Takes the clock rather than this object's own change stamp, because the pose also covers the
    // ancestors, whose stamps may be higher.
    worldStamp_ = TransformStamps::Now();
}

void Object::GetWorldPose(Vec3& position, Quat& rotation, Vec3* scale) const {
    DerivePose();
    position = worldPosition_;
    rotation = worldRotation_;
    if (scale) *scale = worldScale_;
}

Vec3 Object::Position() const {
    DerivePose();
    return worldPosition_;
}
Quat Object::Rotation() const {
    DerivePose();
    return worldRotation_;
}
Vec3 Object::LossyScale() const {
    DerivePose();
    return worldScale_;
}
Vec3 Object::TransformPoint(Vec3 local) const {
    DerivePose();
    return worldRotation_ * Vec3::Scale(worldScale_, local) + worldPosition_;
}
// Undoes TransformPoint in reverse order: move, rotation, scale. With the object at x = 10 and
// scale 2, world x = 12 gives (12 - 10) / 2 = 1.
Vec3 Object::InverseTransformPoint(Vec3 world) const {
    DerivePose();
    return SafeDivide(worldRotation_.Inverse() * (world - worldPosition_), worldScale_);
}
void Object::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
// World rotation is parent * local, so the local one is the parent's inverse times the wanted
// rotation; the order of the factors matters.
void Object::SetRotation(Quat r) { SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * r : r); }
// Both setters convert through the parent's pose, not this object's own, so neither call disturbs
// the other's result.
void Object::SetPositionAndRotation(Vec3 p, Quat r) {
    SetPosition(p);
    SetRotation(r);
}

// ---- objects: hierarchy ----

bool Object::IsChildOf(const Object* ancestor) const {
    // Starts at the object itself, so an object counts as its own child here. A null ancestor
    // gives false.
    for (const Object* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

// Looks at direct children only. With duplicate names the first in child order wins; nullptr when
// none matches.
Object* Object::FindChild(const std::string& name) const {
    for (Object* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void Object::SetParent(Object* parent, bool keepWorld) {
    KOVRA_ASSERT_MAIN_THREAD();
    KOVRA_ASSERT(!parent || parent->prototype_ == prototype_,
                 "Object::SetParent: a template's object and a scene object cannot be parent and child");
    KOVRA_ASSERT(parent != this, "Object::SetParent: an object cannot be its own parent");
    // Same parent: no hooks, no new tree version, and the place among the siblings is kept.
    if (parent == parent_) return;
    // A parent taken from the object's own subtree would close a loop, and each walk up the
    // parents would then run forever.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("object " + name_ + ": cannot be parented under its own child " + parent->name_);
        return;
    }
    EngineState& s = EngineState::Current();
    Vec3 wp, ws;
    Quat wr;
    // The world pose has to be read while the old parent is still linked; after the relink it
    // would come out relative to the new one.
    if (keepWorld) GetWorldPose(wp, wr, &ws);
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else if (!prototype_) {
        s.DetachRoot(this);
    }
    parent_ = parent;
    // Stamped before the local values are rewritten below. That is enough, because this object's
    // own pose is not derived in between; only the new parent's is.
    Touched();
    s.treeVersion = NewTreeVersion();
    if (parent_) {
        parent_->children_.push_back(this);
        // Only roots can be persistent, so gaining a parent drops the mark, and a later detach
        // does not bring it back.
        persistent_ = false;
    } else if (!prototype_) {
        s.AttachRoot(this);
    }
    if (keepWorld) {
        Vec3 pp, ps;
        Quat pr;
        if (parent_) {
            parent_->GetWorldPose(pp, pr, &ps);
            // The inverse of the walk in DerivePose: world x = 12 under an unrotated parent at x =
            // 10 with scale 2 becomes local x = 1, so the object stays where it was.
            localPosition_ = SafeDivide(pr.Inverse() * (wp - pp), ps);
            localRotation_ = (pr.Inverse() * wr).Normalized();
            localScale_ = SafeDivide(ws, ps);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // The new parent may differ in activity from the old one, so the subtree's state is worked out
    // again. Hooks can run here, after links and placement are final.
    if (!prototype_) s.RefreshActive(this);
}

// Records the object's own wish. Under an inactive parent SetActive(true) changes activeSelf_ but
// runs no hook; the object becomes active when the parent does. Prototypes just store the flag.
void Object::SetActive(bool active) {
    KOVRA_ASSERT_MAIN_THREAD();
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!prototype_) EngineState::Current().RefreshActive(this);
}

void Object::MarkPersistent() {
    if (parent_) {
        Log::Error("object " + name_ + ": only root objects can survive scene loads");
        return;
    }
    persistent_ = true;
}

Component* Object::AddComponent(const std::string& typeName) {
    const ComponentType* type = ComponentRegistry::Find(typeName);
    if (!type) {
        Log::Error("object " + name_ + ": unknown component type \"" + typeName + "\"");
        return nullptr;
    }
    return AddComponentOfType(*type);
}

Component* Object::AddComponentOfType(const ComponentType& type) {
    KOVRA_ASSERT_MAIN_THREAD();
    EngineState& s = EngineState::Current();
    Component* c = s.AddComponent(*this, type, type.create());
    // The creation hooks run inside this call, so on an active object OnCreated and OnActivated
    // have run before the caller gets the pointer. On an inactive object they wait for its
    // activation.
    if (!prototype_ && activeInHierarchy_) s.RefreshActive(this);
    return c;
}

// ---- engine access: allocation ----

Object* EngineState::NewObject(const std::string& name, bool prototype) {
    EngineState& s = *this;
    uint32_t index;
    if (!s.freeObjects.empty()) {
        index = s.freeObjects.back();
        s.freeObjects.pop_back();
    } else {
        index = static_cast<uint32_t>(s.objects.size());
        s.objects.emplace_back();
    }
    auto& slot = s.objects[index];
    slot.object.reset(new Object());
    Object* o = slot.object.get();
    o->name_ = name;
    o->slot_ = index;
    o->generation_ = slot.generation;
    o->prototype_ = prototype;
    o->activeInHierarchy_ = !prototype;
    return o;
}

// Takes over the component: the slot stores the pointer and the flush code deletes it. No hook
// runs here; with flags at 0, RefreshActive sees it as not yet created. The type is kept by
// address, so it has to outlive the component.
Component* EngineState::AddComponent(Object& object, const ComponentType& type, Component* c) {
    EngineState& s = *this;
    uint32_t index;
    if (!s.freeComponents.empty()) {
        index = s.freeComponents.back();
        s.freeComponents.pop_back();
    } else {
        index = static_cast<uint32_t>(s.components.size());
        s.components.emplace_back();
    }
    auto& slot = s.components[index];
    slot.component = c;
    c->object_ = &object;
    c->type_ = &type;
    c->handle_ = {index, slot.generation};
    c->flags_ = 0;
    c->sequenceCount_ = 0;
    object.components_.push_back(c);
    s.treeVersion = NewTreeVersion();
    return c;
}

// One counter for every engine, so two engines do not share a version and a reader can detect a
// changed tree by comparing for inequality.
uint64_t NewTreeVersion() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void EngineState::AttachRoot(Object* object) {
    EngineState& s = *this;
    s.treeVersion = NewTreeVersion();
    s.roots.push_back(object);
}

// Keeps the order of the other roots. An object that is not in the list removes nothing, though
// the version still changes.
void EngineState::DetachRoot(Object* object) {
    EngineState& s = *this;
    s.treeVersion = NewTreeVersion();
    s.roots.erase(std::remove(s.roots.begin(), s.roots.end(), object), s.roots.end());
}

// A pointer to a virtual member still dispatches to the component's own override.
void EngineState::CallHook(Component* c, void (Component::*hook)()) { (c->*hook)(); }

// ---- activation ----

namespace {
// Lists a parent before its children, an order that RefreshActive relies on when it sets the
// flags. An unchanged object is left out, but its children are still visited.
void CollectActiveChanges(Object* o, bool parentActive, std::vector<Object*>& changed) {
    bool now = parentActive && o->ActiveSelf() && !EngineState::IsPrototype(*o);
    if (now != o->ActiveInHierarchy()) changed.push_back(o);
    for (Object* c : o->Children()) CollectActiveChanges(c, now, changed);
}
}  // namespace

void EngineState::RefreshActive(Object* root) {
    EngineState& s = *this;
    // Collect first, then set flags, then call hooks: hooks may change the hierarchy, and every
    // object must already read its new state when the first hook runs. Hooks may activate
    // objects in turn, so each depth of that nesting has lists of its own, kept between calls.
    if (activeDepth == activeScratch.size()) activeScratch.push_back(std::make_unique<ActiveScratch>());
    // The list holds pointers, so this reference stays valid when a nested call from a hook makes
    // the list grow.
    ActiveScratch& scratch = *activeScratch[activeDepth++];
    // Gives the depth back on every way out, including an exception thrown by a hook.
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{activeDepth};
    std::vector<Object*>& changed = scratch.changed;
    changed.clear();
    bool parentActive = root->parent_ ? root->parent_->activeInHierarchy_ : true;
    bool rootNow = parentActive && root->activeSelf_;
    if (rootNow != root->activeInHierarchy_) {
        CollectActiveChanges(root, parentActive, changed);
    } else if (rootNow) {
        // Active and unchanged: components added to it may still need their creation hooks.
        changed.push_back(root);
    }
    // Parents come first in the list, so a parent's flag already has its new value when its child
    // reads it.
    for (Object* o : changed)
        o->activeInHierarchy_ = o->parent_ ? o->parent_->activeInHierarchy_ && o->activeSelf_ : o->activeSelf_;
    // Handles instead of pointers: if a hook leads to an object being freed, Get() gives nullptr
    // and the loop skips it.
    std::vector<ObjectRef>& refs = scratch.refs;
    refs.assign(changed.begin(), changed.end());
    for (ObjectRef& ref : refs) {
        Object* o = ref.Get();
        if (!o || o->destroyPending_) continue;
        // Index loop: a hook may add components to its own object.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i];
            if (c->flags_ & COMPONENT_DESTROYED) continue;
            // Read again for each component, because an earlier hook may have switched the object
            // off or on.
            if (o->activeInHierarchy_) {
                if (!(c->flags_ & COMPONENT_CREATED)) {
                    // The flag is set before the hook runs. If OnCreated causes a nested refresh
                    // of this object, the component is not created twice.
                    c->flags_ |= COMPONENT_CREATED;
                    s.AddLive(c);
                    c->OnCreated();
                    if (!(c->flags_ & COMPONENT_QUEUED_FIRST) && !(c->flags_ & COMPONENT_FIRST_FRAME)) {
                        c->flags_ |= COMPONENT_QUEUED_FIRST;
                        s.firstFrame.push_back(c);
                    }
                }
                // OnCreated may have deactivated the object, and then OnActivated must not follow.
                if (!(c->flags_ & COMPONENT_ACTIVATED) && o->activeInHierarchy_) {
                    c->flags_ |= COMPONENT_ACTIVATED;
                    c->OnActivated();
                }
            } else if (c->flags_ & COMPONENT_ACTIVATED) {
                c->flags_ &= ~COMPONENT_ACTIVATED;
                // Sequences are marked dead first, so none of those running survives into the
                // inactive state.
                KillSequencesOf(c);
                c->OnDeactivated();
            }
        }
    }
}

// ---- destruction ----

void EngineState::MarkDestroyed(Object* object) {
    EngineState& s = *this;
    if (object->destroyPending_) return;
    object->destroyPending_ = true;
    for (Component* c : object->components_) c->flags_ |= COMPONENT_DESTROYED;
    s.destroyQueue.push_back(object);
    for (Object* child : object->children_) MarkDestroyed(child);
}

// Only marks entries as dead; the flush destroys their frames, so the lists keep their length
// while hooks run. sequenceCount_ tracks the owner's living entries and saves the search when it
// is 0.
void EngineState::KillSequencesOf(Component* c) {
    EngineState& s = *this;
    if (c->sequenceCount_ == 0) return;
    for (auto* list : {&s.sequences, &s.newSequences})
        for (SequenceEntry& e : *list)
            if (!e.dead && e.owner == c->handle_) {
                e.dead = true;
                --c->sequenceCount_;
            }
}

namespace {
// Hooks run in pairs: OnDeactivated only after an activation, OnDestroyed only after a creation. A
// component whose object was never active gets neither.
void ReleaseObject(EngineState& s, Object* o) {
    for (Component* c : o->Components()) {
        uint32_t& flags = EngineState::Flags(*c);
        if ((flags & COMPONENT_ACTIVATED)) {
            flags &= ~COMPONENT_ACTIVATED;
            c->OnDeactivated();
        }
        s.KillSequencesOf(c);
        if (flags & COMPONENT_CREATED) c->OnDestroyed();
    }
}
}  // namespace

void EngineState::MarkComponentDestroyed(Component* c) {
    EngineState& s = *this;
    if (c->flags_ & COMPONENT_DESTROYED) return;
    c->flags_ |= COMPONENT_DESTROYED;
    s.componentDestroyQueue.push_back(c);
}

void EngineState::FlushDestroyedComponents() {
    EngineState& s = *this;
    // A flush started from a hook of another flush works on lists of its own, since clearing the
    // shared ones would pull them from under the outer loop.
    std::vector<Component*> ownQueue, ownDoomed;
    const bool nested = s.flushingComponents;
    std::vector<Component*>& queue = nested ? ownQueue : s.componentFlushing;
    std::vector<Component*>& doomed = nested ? ownDoomed : s.componentDoomed;
    struct Leave {
        EngineState& s;
        bool nested;
        ~Leave() {
            if (!nested) s.flushingComponents = false;
        }
    } leave{s, nested};
    s.flushingComponents = true;
    queue.clear();
    doomed.clear();
    // The swap leaves an empty list behind, so a component marked by one of the hooks below goes
    // there and does not disturb this loop.
    queue.swap(s.componentDestroyQueue);
    for (Component* c : queue) {
        // A component whose object goes too is released with the object.
        if (c->object_->destroyPending_) continue;
        if (c->flags_ & COMPONENT_ACTIVATED) {
            c->flags_ &= ~COMPONENT_ACTIVATED;
            c->OnDeactivated();
        }
        KillSequencesOf(c);
        if (c->flags_ & COMPONENT_CREATED) c->OnDestroyed();
        doomed.push_back(c);
    }
    if (doomed.empty()) return;
    auto isDoomed = [&](Component* c) { return std::find(doomed.begin(), doomed.end(), c) != doomed.end(); };
    s.EraseLive(isDoomed);
    s.firstFrame.erase(std::remove_if(s.firstFrame.begin(), s.firstFrame.end(), isDoomed), s.firstFrame.end());
    auto isDead = [](SequenceEntry& e) {
        if (!e.dead) return false;
        e.handle.destroy();
        return true;
    };
    s.sequences.erase(std::remove_if(s.sequences.begin(), s.sequences.end(), isDead), s.sequences.end());
    s.treeVersion = NewTreeVersion();  // no hook runs from here until they are freed
    for (Component* c : doomed) {
        auto& list = c->object_->components_;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        auto& slot = s.components[c->handle_.index];
        slot.component = nullptr;
        // On overflow the generation skips 0, which would read as a null handle.
        if (++slot.generation == 0) slot.generation = 1;
        s.freeComponents.push_back(c->handle_.index);
        delete c;
    }
}

void EngineState::FlushDestroyed() {
    EngineState& s = *this;
    // Single components go first, while their objects still exist; those of a dying object are
    // left to the loops below.
    if (!s.componentDestroyQueue.empty()) FlushDestroyedComponents();
    if (s.destroyQueue.empty()) return;
    // Hooks first (OnDestroyed may still read its object and siblings), then free the slots.
    std::vector<Object*> queue;
    queue.swap(s.destroyQueue);
    for (size_t i = 0; i < queue.size(); ++i) ReleaseObject(s, queue[i]);
    // Objects destroyed by those hooks are released in the same flush.
    while (!s.destroyQueue.empty()) {
        std::vector<Object*> more;
        // Swapped out before the hooks run, since they may push further objects onto destroyQueue
        // while this batch is walked.
        more.swap(s.destroyQueue);
        for (Object* o : more) ReleaseObject(s, o);
        queue.insert(queue.end(), more.begin(), more.end());
    }
    for (Object* o : queue) {
        // Only the top of each destroyed subtree needs unlinking. An object whose parent is also
        // going is skipped, because the parent's child list goes with it.
        if (o->parent_ && !o->parent_->destroyPending_) {
            auto& siblings = o->parent_->children_;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
        } else if (!o->parent_) {
            DetachRoot(o);
        }
    }
    // Dead sequence frames are freed before their owners, which their locals may point into.
    auto isDead = [](SequenceEntry& e) {
        if (!e.dead) return false;
        e.handle.destroy();
        return true;
    };
    s.sequences.erase(std::remove_if(s.sequences.begin(), s.sequences.end(), isDead), s.sequences.end());
    auto destroyed = [](Component* c) { return c == nullptr || (c->flags_ & COMPONENT_DESTROYED); };
    s.EraseLive(destroyed);
    s.firstFrame.erase(std::remove_if(s.firstFrame.begin(), s.firstFrame.end(), destroyed), s.firstFrame.end());
    s.treeVersion = NewTreeVersion();  // no hook runs from here until they are freed
    // Components of all queued objects are deleted before the first object is freed, so a
    // component's destructor can still reach its object.
    for (Object* o : queue) {
        for (Component* c : o->components_) {
            auto& slot = s.components[c->handle_.index];
            slot.component = nullptr;
            if (++slot.generation == 0) slot.generation = 1;
            s.freeComponents.push_back(c->handle_.index);
            delete c;
        }
        o->components_.clear();
    }
    for (Object* o : queue) {
        auto& slot = s.objects[o->slot_];
        if (++slot.generation == 0) slot.generation = 1;
        // The slot number is read before the reset, which deletes the object that holds it.
        s.freeObjects.push_back(o->slot_);
        slot.object.reset();
    }
}

}  // namespace kovra
