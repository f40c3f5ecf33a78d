// Scene-singleton base: `T::Instance()` returns the one T, looked up in the loaded scenes or
// created on a new object named after the type when none exists. The cached instance is a weak
// handle, so a destroyed one is looked up again instead of dangling. Main thread only.
#pragma once

#include <string>
#include <typeindex>

#include "platform/engine.h"

namespace kovra {

namespace SingletonDetail {

// The registered type name ("StatManager"), so the created object reads like the type.
template <class T>
std::string TypeName() {
    if (const ComponentType* type = ComponentRegistry::Find(std::type_index(typeid(T)))) return type->name;
    return typeid(T).name();
}

// The cached component if it is still alive and still a T. The type check matters because a
// handle cached under one engine instance may meet a recycled slot of the next one (tests).
template <class T>
T* Resolve(ComponentHandle& cached) {
    T* found = dynamic_cast<T*>(cached.Get());
    if (!found) cached = {};
    return found;
}

template <class T>
T* FindExisting(ComponentHandle& cached) {
    if (T* t = Resolve<T>(cached)) return t;
    if (T* t = FindFirstOfType<T>()) {
        cached = t->Handle();
        return t;
    }
    return nullptr;
}

template <class T>
T* FindOrCreate(ComponentHandle& cached) {
    if (T* t = FindExisting<T>(cached)) return t;
    // A bare component: it carries none of the references a scene would author.
    Object* holder = CreateObject(TypeName<T>());
    T* created = holder->AddComponent<T>();
    if (!cached.Get()) cached = created->Handle();
    return static_cast<T*>(Resolve<T>(cached));
}

}  // namespace SingletonDetail

template <class T>
class SingletonComponent : public Component {
public:
    // Never null: found in the loaded scenes or created.
    static T* Instance() { return SingletonDetail::FindOrCreate<T>(instance); }
    // The instance if one exists, without creating one.
    static T* ExistingInstance() { return SingletonDetail::FindExisting<T>(instance); }

    // True when this component is the instance; otherwise asks for the removal of this
    // component (not its object, nor the other components on it) and returns false. The
    // removal takes effect at the end of the frame; until then the duplicate is no longer live,
    // so no lookup returns it.
    bool CheckInstance() {
        if (Instance() == static_cast<T*>(this)) return true;
        Destroy(static_cast<Component*>(this));
        return false;
    }

    // Forgets the cached handle with its component. Reads the same as the engine's rule (a
    // destroyed instance is absent), but also keeps a handle from a finished engine (tests, a
    // restart in the same process) from naming a recycled slot of the next one.
    void OnDestroyed() override {
        if (instance == Handle()) instance = {};
    }

private:
    static inline ComponentHandle instance{};
};

}  // namespace kovra
