// Persistent singleton base: the first T created registers itself and survives scene loads with
// its object and everything below it; a later T (for example from a second load of the splash)
// removes its whole object. Reached through `T::Instance()`. Main thread only.
#pragma once

#include "KovraSDK/Utils/SingletonComponent.h"

namespace kovra {

template <class T>
class SingletonPersistComponent : public Component {
public:
    static T* Instance() { return SingletonDetail::FindOrCreate<T>(instance); }
    static T* ExistingInstance() { return SingletonDetail::FindExisting<T>(instance); }

    // Registers or rejects this component, then marks its object persistent. Derived classes
    // that override it call this first.
    void OnCreated() override {
        T* current = SingletonDetail::Resolve<T>(instance);
        if (!current) {
            instance = Handle();
        } else if (current != static_cast<T*>(this)) {
            Log::Info("Singleton: duplicate " + SingletonDetail::TypeName<T>() + " removed");
            Destroy(&GetObject());
        }
        GetObject().MarkPersistent();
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
