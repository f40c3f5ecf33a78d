// The engine core's state and its internal operations, shared by its source files (never
// included above engine/); EngineCore owns one.
// Objects and components live in generation-checked slot tables so that handles go stale, never
// dangling; per-frame hook dispatch walks, for each hook, a dense list of the created components
// whose type overrides it.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Backends.h"
#include "engine/EngineCore.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/sequence.h"

namespace kovra {

// Component lifecycle bits (Component::flags_).
enum ComponentFlag : uint32_t {
    COMPONENT_CREATED = 1u << 0,       // OnCreated was called; in the live list
    COMPONENT_FIRST_FRAME = 1u << 1,   // OnFirstFrame was called
    COMPONENT_DESTROYED = 1u << 2,     // destruction pending or done
    COMPONENT_ACTIVATED = 1u << 3,     // OnActivated called and not yet OnDeactivated
    COMPONENT_QUEUED_FIRST = 1u << 4,  // waiting in the first-frame list
};

struct TemplateData {
    std::string path;
    Object* container = nullptr;  // inert prototype holder; its children are the top-level objects
    Object* root = nullptr;       // the first top-level object (a template's root)
    bool failed = false;
    bool loading = false;  // cycle guard for nested templates
};

// The hooks with lists of their own in EngineState::hooked, and their ComponentHook bits.
enum HookList : size_t { HOOKS_PHYSICS_STEP, HOOKS_FRAME, HOOKS_LATE_FRAME, HOOK_LISTS };
inline constexpr uint8_t HOOK_LIST_BITS[HOOK_LISTS] = {HOOK_PHYSICS_STEP, HOOK_FRAME, HOOK_LATE_FRAME};

struct SequenceEntry {
    Sequence::Handle handle;
    ComponentHandle owner;
    bool dead = false;
};

uint64_t NewTreeVersion();

struct EngineState {
    EngineCore* core = nullptr;
    EngineConfig config;

    // Slot tables. Generation 0 is never handed out, so a default handle is always empty.
    struct ObjectSlot {
        std::unique_ptr<Object> object;
        uint32_t generation = 1;
    };
    struct ComponentSlot {
        Component* component = nullptr;
        uint32_t generation = 1;
    };
    std::vector<ObjectSlot> objects;
    std::vector<uint32_t> freeObjects;
    std::vector<ComponentSlot> components;
    std::vector<uint32_t> freeComponents;

    std::vector<Object*> roots;  // scene roots in load order
    // Changes whenever an object or a component is added, removed or moved in the tree; unique
    // across engines, so a cache keyed on it never mistakes one engine's tree for another's.
    uint64_t treeVersion = NewTreeVersion();
    std::vector<Component*> live;  // created components, creation order
    // For each hook, the live components whose type overrides it, in the order of `live`.
    std::vector<Component*> hooked[HOOK_LISTS];
    std::vector<Component*> firstFrame;  // waiting for OnFirstFrame
    // RefreshActive's lists, one pair per depth of activation hooks that activate objects.
    struct ActiveScratch {
        std::vector<Object*> changed;
        std::vector<ObjectRef> refs;
    };
    std::vector<std::unique_ptr<ActiveScratch>> activeScratch;
    size_t activeDepth = 0;
    std::vector<Component*> firstFrameBatch;  // the list being run (RunFirstFrames), empty between frames
    std::vector<Object*> destroyQueue;
    std::vector<Component*> componentDestroyQueue;  // single components, their objects stay
    // The queue being flushed and the components it frees, kept so a flush allocates nothing;
    // a flush started from a hook of another uses lists of its own.
    std::vector<Component*> componentFlushing, componentDoomed;
    bool flushingComponents = false;

    std::string activeScene;
    std::string requestedScene;
    bool sceneRequested = false;
    std::unordered_map<std::string, std::unique_ptr<TemplateData>> templates;

    // Clock.
    double clock = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double accumulator = 0;
    int64_t frame = 0;
    int targetFrameRate = -1;

    // Input.
    PointerState pointer;
    bool pointerHeldPrev = false;
    bool pointerWentDown = false;
    bool pointerReleased = false;
    bool backPressed = false;
    ObjectRef pressedWidget;
    bool pointerCaptured = false;  // EngineCore::CapturePointer
    ObjectRef captureRoot;
    int screenWidth = 1280;
    int screenHeight = 720;
    int safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;  // insets, pixels
    int reservedTop = 0, reservedBottom = 0;                       // held by banner adverts, pixels

    // The latest notice for the player (Ui::ShowNotice) and how many have been posted.
    std::string notice;
    uint64_t noticeCount = 0;

    // Sequences.
    std::vector<SequenceEntry> sequences;
    std::vector<SequenceEntry> newSequences;  // started during step 6, merged after it
    bool resumingSequences = false;

    // Main-thread queue.
    std::mutex queueMutex;
    std::vector<std::function<void()>> queue;
    std::vector<std::function<void()>> draining;

    // The current engine's state (asserts one exists), or nullptr.
    static EngineState& Current();
    static EngineState* CurrentOrNull();

    // The engine's internal operations (the state is a friend of Object and Component).
    // Objects and components (Objects.cpp).
    Object* NewObject(const std::string& name, bool prototype);
    Component* AddComponent(Object& object, const ComponentType& type, Component* instance);
    void AttachRoot(Object* object);
    void DetachRoot(Object* object);
    // Recomputes active flags below `root` and calls OnCreated / OnActivated / OnDeactivated on
    // every component whose state changed, in hierarchy order.
    void RefreshActive(Object* root);
    void MarkDestroyed(Object* object);
    void FlushDestroyed();
    void MarkComponentDestroyed(Component* component);
    void FlushDestroyedComponents();
    void KillSequencesOf(Component* component);
    // The live list and the hook lists change together.
    void AddLive(Component* c) {
        live.push_back(c);
        for (size_t h = 0; h < HOOK_LISTS; ++h)
            if (c->Type().hooks & HOOK_LIST_BITS[h]) hooked[h].push_back(c);
    }
    template <class Pred>
    void EraseLive(Pred gone) {
        live.erase(std::remove_if(live.begin(), live.end(), gone), live.end());
        for (auto& list : hooked) list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
    }
    static uint32_t& Flags(Component& c) { return c.flags_; }
    static uint32_t& SequenceCount(Component& c) { return c.sequenceCount_; }
    static bool IsPrototype(const Object& o) { return o.prototype_; }

    // Content (ContentLoader.cpp).
    TemplateData* LoadTemplate(const std::string& path);
    Object* CloneTree(const Object* prototype, Object* parent, bool asPrototype);
    // Clones several prototype trees with one reference map, so references between them hold.
    std::vector<Object*> CloneForest(const std::vector<Object*>& prototypes, Object* parent, bool asPrototype);

    // Sequences (Sequences.cpp) and UI (Ui.cpp).
    void ResumeSequences();
    void DispatchPointer();
    static void CallHook(Component* c, void (Component::*hook)());
};

}  // namespace kovra
