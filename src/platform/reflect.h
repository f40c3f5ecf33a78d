// Component types by name and their authored fields. Each component declares its fields once in
// VisitFields; the content loader and the template cloner (which remaps references into the copy)
// walk them through a FieldVisitor. Registration happens at start-up, on
// the main thread, through each library's Register...Components function (no static initialisers,
// so nothing is lost when linking static libraries).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"

namespace kovra {

// A button or event binding authored in data: call the handler named `handler` on the first
// component of `target` whose type offers it.
struct HandlerBinding {
    ObjectRef target;
    std::string handler;
};

// A set of collision layers, bit i = layer i.
struct LayerMask {
    uint32_t bits = 0;
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};

// Type-erased access to a list field, so that visitors can resize it and visit its elements.
struct ListAccess {
    void* list;
    size_t (*size)(void* list);
    void (*resize)(void* list, size_t n);
    // Calls visitor.Field(name, element) for element i.
    void (*visitElement)(void* list, size_t i, FieldVisitor& visitor, const char* name);
};

// A component reference field: where its handle lives and which components it accepts.
struct ComponentRefAccess {
    ComponentHandle* handle;
    bool (*accepts)(const Component* candidate);
    const char* typeName;  // for error lines
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Field(const char* name, bool& value) = 0;
    virtual void Field(const char* name, int& value) = 0;
    virtual void Field(const char* name, float& value) = 0;
    virtual void Field(const char* name, std::string& value) = 0;
    virtual void Field(const char* name, Vec2& value) = 0;
    virtual void Field(const char* name, Vec3& value) = 0;
    virtual void Field(const char* name, Quat& value) = 0;         // authored as Euler degrees [x, y, z]
    virtual void Field(const char* name, Color& value) = 0;        // [r, g, b] or [r, g, b, a]
    virtual void Field(const char* name, LayerMask& value) = 0;    // list of layer numbers or an int
    virtual void Field(const char* name, ObjectRef& value) = 0;    // local object id
    virtual void Field(const char* name, TemplateRef& value) = 0;  // content path
    virtual void Field(const char* name, PictureRef& value) = 0;
    virtual void Field(const char* name, AudioClipRef& value) = 0;
    virtual void Field(const char* name, FontRef& value) = 0;
    virtual void Field(const char* name, HandlerBinding& value) = 0;                  // {"target": id, "handler": name}
    virtual void ComponentRefField(const char* name, ComponentRefAccess access) = 0;  // object id
    virtual void List(const char* name, ListAccess access) = 0;

    template <class T>
    void Field(const char* name, Ref<T>& ref) {
        ComponentRefField(name, {&ref.handle, [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
                                 typeid(T).name()});
    }
    template <class T>
    void Field(const char* name, std::vector<T>& list) {
        List(name, {&list, [](void* l) { return static_cast<std::vector<T>*>(l)->size(); },
                    [](void* l, size_t n) { static_cast<std::vector<T>*>(l)->resize(n); },
                    [](void* l, size_t i, FieldVisitor& v, const char* n) {
                        auto& vec = *static_cast<std::vector<T>*>(l);
                        T element = vec[i];
                        v.Field(n, element);
                        vec[i] = element;
                    }});
    }
    // Enumerations are authored as their integer value.
    template <class E>
    requires std::is_enum_v<E>
    void Field(const char* name, E& value) {
        int v = static_cast<int>(value);
        Field(name, v);
        value = static_cast<E>(v);
    }
};

// A handler that a component type offers to authored bindings (buttons, pointer events).
struct HandlerEntry {
    std::string name;
    void (*invoke)(Component& component);
};

// The per-step and per-frame hooks a component type overrides. The engine walks, for each hook,
// only the components whose type has its bit (in creation order), so the many components that
// only hold data (renderers, colliders, bodies) cost nothing per frame.
enum ComponentHook : uint8_t {
    HOOK_PHYSICS_STEP = 1u << 0,
    HOOK_FRAME = 1u << 1,
    HOOK_LATE_FRAME = 1u << 2,
    HOOK_ALL = HOOK_PHYSICS_STEP | HOOK_FRAME | HOOK_LATE_FRAME,
};

struct ComponentType {
    std::string name;
    uint8_t hooks = HOOK_ALL;  // ComponentHook bits
    std::type_index type{typeid(void)};
    Component* (*create)() = nullptr;
    Component* (*clone)(const Component& original) = nullptr;
    std::vector<HandlerEntry> handlers;
    const HandlerEntry* FindHandler(std::string_view handlerName) const;
};

// Lets a component type list its handlers: `static void DeclareHandlers(HandlerList<T>& h)
// { h.Add<&T::OnStartPlayButton>("OnStartPlayButton"); }`
template <class T>
class HandlerList {
public:
    explicit HandlerList(std::vector<HandlerEntry>& out) : out_(out) {}
    template <auto Method>
    void Add(const char* name) {
        out_.push_back({name, [](Component& c) { (static_cast<T&>(c).*Method)(); }});
    }

private:
    std::vector<HandlerEntry>& out_;
};

namespace ComponentRegistry {
// Registers (or returns) the type entry; the name is what content files write in "type".
const ComponentType& Add(ComponentType type);
const ComponentType* Find(std::string_view name);
const ComponentType* Find(std::type_index type);
// Entry for a type that was never registered by name (AddComponent<T> of a code-only type).
const ComponentType& Anonymous(std::type_index type, Component* (*create)(), Component* (*clone)(const Component&),
                               uint8_t hooks);
}  // namespace ComponentRegistry

// The hooks T overrides. `&T::Hook` names the class that declares the nearest override, so a
// type whose hook is still Component's own (empty) one is left out; a hook T hides from us
// (private override, overloads) counts as overridden.
template <class T>
constexpr uint8_t HooksOf() {
    using Inherited = void (Component::*)();
    constexpr bool step = requires { requires std::is_same_v<decltype(&T::OnPhysicsStep), Inherited>; };
    constexpr bool frame = requires { requires std::is_same_v<decltype(&T::OnFrame), Inherited>; };
    constexpr bool late = requires { requires std::is_same_v<decltype(&T::OnLateFrame), Inherited>; };
    return static_cast<uint8_t>((step ? 0 : HOOK_PHYSICS_STEP) | (frame ? 0 : HOOK_FRAME) |
                                (late ? 0 : HOOK_LATE_FRAME));
}

template <class T>
const ComponentType& RegisterComponent(const char* name) {
    ComponentType t;
    t.name = name;
    t.type = typeid(T);
    t.hooks = HooksOf<T>();
    t.create = []() -> Component* { return new T(); };
    t.clone = [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); };
    if constexpr (requires(HandlerList<T> & h) { T::DeclareHandlers(h); }) {
        HandlerList<T> list(t.handlers);
        T::DeclareHandlers(list);
    }
    return ComponentRegistry::Add(std::move(t));
}

template <class T>
const ComponentType& TypeOf() {
    if (const ComponentType* t = ComponentRegistry::Find(std::type_index(typeid(T)))) return *t;
    return ComponentRegistry::Anonymous(
        typeid(T), []() -> Component* { return new T(); },
        [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); }, HooksOf<T>());
}

template <class T>
T* Object::AddComponent() {
    return static_cast<T*>(AddComponentOfType(TypeOf<T>()));
}

// Calls the named handler on the first component of `target` that offers it. False, with an
// error line naming the target and the handler, when none does or the target is gone.
bool InvokeHandler(const HandlerBinding& binding);

// Registers the engine's own component types (UI widgets, audio source, camera, ...).
void RegisterEngineComponents();

}  // namespace kovra
