// Scene objects and components: names, tags, layers, active flags, the transform hierarchy,
// component hooks and weak handles. Objects are owned by the engine; game code holds raw pointers
// only for the current call and weak handles (ObjectRef, Ref<T>) across frames. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace kovra {

class Object;
class Component;
class Collider;        // platform/physics.h
struct Collision;      // platform/physics.h
struct ComponentType;  // platform/reflect.h
class FieldVisitor;    // platform/reflect.h
struct PointerEvent;   // platform/input.h
class Sequence;        // platform/sequence.h

// A weak handle to an object. Reads as empty once the object's destruction has taken effect
// (end of the frame in which it was destroyed); a recycled slot has a new generation.
struct ObjectRef {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = never set

    ObjectRef() = default;
    ObjectRef(const Object* object);  // NOLINT: implicit, so `ObjectRef r = obj;` reads naturally
    Object* Get() const;
    Object* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const ObjectRef&) const = default;
};

// A weak handle to a component, by the engine's component slot and generation.
struct ComponentHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    Component* Get() const;
    bool operator==(const ComponentHandle&) const = default;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component);  // NOLINT: implicit
    T* Get() const { return static_cast<T*>(handle.Get()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref&) const = default;
    ComponentHandle handle;
};

// Which hooks an object's components receive. Everything is called on the main thread, in the
// frame order of EngineCore::Frame. An inactive object (itself or an ancestor) gets no hooks.
class Component {
public:
    Component() = default;
    // Copying a component (template instantiation) copies its authored fields only; the engine
    // state of the copy starts fresh.
    Component(const Component&) {}
    Component& operator=(const Component&) { return *this; }
    virtual ~Component();

    // Called once, when the component exists and its object is first active (for a template
    // instance: after every object of the instance exists, before Instantiate returns).
    virtual void OnCreated() {}
    // Called once, at the start of the first frame after OnCreated, before any OnFrame.
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnLateFrame() {}
    // Called when the object becomes active in the hierarchy (after OnCreated) and inactive.
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    // After each physics step: once per pair per beginning of contact, to both sides.
    virtual void OnContactBegin(const Collision& /*collision*/) {}
    // After each physics step: once per pair per entry into a trigger, to both sides.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    // Pointer events on the UI widget of this object (see platform/ui.h).
    virtual void OnPointerDown(const PointerEvent& /*event*/) {}
    virtual void OnPointerUp(const PointerEvent& /*event*/) {}
    // Called when destruction takes effect (end of frame), only if OnCreated was called.
    virtual void OnDestroyed() {}

    // Declares the authored fields by name, once; the content loader, the template cloner and
    // the reference remapper all go through it (platform/reflect.h).
    virtual void VisitFields(FieldVisitor& /*visitor*/) {}

    Object& GetObject() const { return *object_; }
    const ComponentType& Type() const { return *type_; }
    ComponentHandle Handle() const { return handle_; }
    // True when the object is active in the hierarchy and the component is enabled.
    bool IsLive() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Starts a timed sequence owned by this component: it runs at once up to its first wait and
    // stops for good when this component's object is destroyed or deactivated.
    void StartSequence(Sequence sequence);
    void StopAllSequences();

    // Convenience look-ups on this component's object.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

private:
    friend struct EngineState;
    Object* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    ComponentHandle handle_{};
    uint32_t flags_ = 0;          // engine lifecycle bits
    uint32_t sequenceCount_ = 0;  // live sequences owned, so deactivation skips the scan when 0
    bool enabled_ = true;
};

class Object {
public:
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31; out of range logs an error and keeps the old layer

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // Persistent objects (and their children) survive scene loads. Roots only.
    void MarkPersistent();
    bool IsPersistent() const { return persistent_; }
    // True from Destroy until the destruction takes effect at the end of the frame.
    bool IsDestroyPending() const { return destroyPending_; }

    // Transform. Local values are relative to the parent; world values are derived.
    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat r);
    // Takes `r` as it is, without normalising again: a recorded rotation put back bit for bit.
    void SetLocalRotationExact(Quat r);
    void SetLocalScale(Vec3 s);
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    // Position, rotation and (when asked) scale in one walk up the parents: the one copy of the
    // world-pose maths, also for backends that need all three. The result is kept and handed out
    // again, bit for bit, until this object or an ancestor is moved, turned, scaled or re-parented.
    void GetWorldPose(Vec3& position, Quat& rotation, Vec3* scale = nullptr) const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat r);
    void SetPositionAndRotation(Vec3 p, Quat r);
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }

    // Hierarchy. Re-parenting keeps the world placement when keepWorld is true.
    Object* Parent() const { return parent_; }
    void SetParent(Object* parent, bool keepWorld = true);
    const std::vector<Object*>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Object* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    Object* FindChild(const std::string& name) const;  // direct children, by name
    bool IsChildOf(const Object* ancestor) const;      // true for itself too

    // Components, in the order they were added.
    const std::vector<Component*>& Components() const { return components_; }
    template <class T>
    T* AddComponent();
    Component* AddComponent(const std::string& typeName);  // nullptr + error line if unknown
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    // Depth first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;  // this object, then its ancestors

    ObjectRef Ref() const { return ObjectRef(this); }
    uint32_t SlotIndex() const { return slot_; }
    uint32_t Generation() const { return generation_; }

private:
    friend struct EngineState;
    friend struct TransformStamps;
    Object() = default;
    void Touched();           // its local placement or its parent changed
    void DerivePose() const;  // brings the world pose fields below up to date
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool destroyPending_ = false;
    bool prototype_ = false;  // part of a loaded template, never in a scene
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Object* parent_ = nullptr;
    uint64_t changeStamp_ = 0;  // when the local placement or the parent last changed
    // The world pose as last derived, and when (0: never): current while no object from here up
    // has a later change stamp.
    mutable uint64_t worldStamp_ = 0;
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
    std::vector<Object*> children_;
    std::vector<Component*> components_;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    int scene_ = 0;  // which load the object belongs to
    Component* AddComponentOfType(const ComponentType& type);
};

// ---- templates, defined here so that every header that includes this one can use them ----

template <class T>
Ref<T>::Ref(T* component) : handle(component ? component->Handle() : ComponentHandle{}) {}

template <class T>
T* Object::GetComponent() const {
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}
template <class T>
void Object::GetComponents(std::vector<T*>& out) const {
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
}
template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Object* child : children_)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Object* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
}
template <class T>
T* Object::GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}
template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return object_->GetComponentInParent<T>();
}

}  // namespace kovra
