// Component types by name and by C++ type, and authored handler invocation.
#include <deque>
#include <unordered_map>

#include "platform/log.h"
#include "platform/reflect.h"

namespace kovra {

namespace {
// The deque owns the types and both maps point into it; appending to a deque leaves existing
// elements in place, so pointers and references handed out earlier stay valid.
struct Registry {
    std::deque<ComponentType> types;  // stable addresses
    std::unordered_map<std::string, ComponentType*> byName;
    std::unordered_map<std::type_index, ComponentType*> byType;
};
Registry& Types() {
    // Built on the first call, so types can register during static initialisation in any order.
    static Registry registry;
    return registry;
}
}  // namespace

const HandlerEntry* ComponentType::FindHandler(std::string_view handlerName) const {
    for (const HandlerEntry& h : handlers)
        if (h.name == handlerName) return &h;
    return nullptr;
}

namespace ComponentRegistry {
const ComponentType& Add(ComponentType type) {
    Registry& r = Types();
    // The first registration of a name wins: a later type with the same name is discarded and not
    // entered by C++ type either.
    if (auto it = r.byName.find(type.name); it != r.byName.end()) return *it->second;
    r.types.push_back(std::move(type));
    ComponentType* t = &r.types.back();
    r.byName[t->name] = t;
    // Replaces an entry Anonymous made earlier for this type; references to the old one stay
    // valid, but lookups by type now give the named one.
    r.byType[t->type] = t;
    return *t;
}
const ComponentType* Find(std::string_view name) {
    Registry& r = Types();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}
const ComponentType* Find(std::type_index type) {
    Registry& r = Types();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}
// Gives a C++ type an entry on first use, or returns the one it already has. The new entry is left
// out of byName, so Find by name does not see it.
const ComponentType& Anonymous(std::type_index type, Component* (*create)(), Component* (*clone)(const Component&),
                               uint8_t hooks) {
    Registry& r = Types();
    if (auto it = r.byType.find(type); it != r.byType.end()) return *it->second;
    ComponentType t;
    t.name = type.name();
    t.type = type;
    t.create = create;
    t.clone = clone;
    t.hooks = hooks;
    r.types.push_back(std::move(t));
    ComponentType* p = &r.types.back();
    r.byType[type] = p;
    return *p;
}
}  // namespace ComponentRegistry

bool InvokeHandler(const HandlerBinding& binding) {
    Object* target = binding.target.Get();
    if (!target || target->IsDestroyPending()) {
        Log::Error("handler " + binding.handler + ": its target object is gone");
        return false;
    }
    for (Component* c : target->Components()) {
        if (const HandlerEntry* h = c->Type().FindHandler(binding.handler)) {
            // Only the first component offering the handler is called. Returning at once also
            // means the loop never continues over a component list the handler may have changed.
            h->invoke(*c);
            return true;
        }
    }
    Log::Error("handler " + binding.handler + ": no component of object " + target->Name() + " offers it");
    return false;
}

}  // namespace kovra
