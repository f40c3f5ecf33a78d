// The seams between the engine loop and its backends (physics, audio, window). The app installs
// one implementation of each at start-up; the engine calls them in its frame order. Game code
// never includes this header. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/math.h"

namespace kovra {

// Steps the physics world. The engine calls FixedStep once per fixed step, after every
// component's OnPhysicsStep; the backend steps, writes dynamic transforms back and delivers
// contact-begin and trigger-enter hooks (Engine::DeliverContactBegin / DeliverTriggerEnter).
class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    virtual void FixedStep(float dt) = 0;
    // Called after destroyed objects were removed at the end of a frame.
    virtual void AfterDestroy() {}
    // Called before a scene load destroys the old scene's objects, and after the new one exists.
    virtual void BeforeSceneLoad() {}
};

// Plays sound files. A voice group ties one-shots to their AudioSource so they can be stopped.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    virtual void PlayOneShot(const std::string& fullPath, float volume, uint32_t group) = 0;
    virtual void StopGroup(uint32_t group) = 0;
    virtual bool IsGroupPlaying(uint32_t group) = 0;
};

// Pointer state as the frontend or scripted input reports it each frame.
struct PointerState {
    Vec2 position;
    bool held = false;
};

// The window, its input and its drawing. Headless runs have none.
class Frontend {
public:
    virtual ~Frontend() = default;
    // Reads window events; false when the player closed the window.
    virtual bool PollEvents(PointerState& pointer) = 0;
    virtual void Render() = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Writes the last rendered frame as PNG; false with an error line on failure.
    virtual bool Screenshot(const std::string& path) = 0;
    // Escape pressed this frame (closes a popup or quits from the start menu).
    virtual bool EscapePressed() { return false; }
};

struct Collision;
class Collider;
class Object;

// Hook delivery for the physics backend: calls the hook on every live component of `object`.
namespace Dispatch {
void ContactBegin(Object& object, const Collision& collision);
void TriggerEnter(Object& object, Collider& other);
}  // namespace Dispatch

namespace Backends {
void SetPhysics(std::unique_ptr<PhysicsSystem> physics);
void SetAudio(std::unique_ptr<AudioSystem> audio);
void SetFrontend(std::unique_ptr<Frontend> frontend);
PhysicsSystem* Physics();
AudioSystem* Audio();
Frontend* FrontendOrNull();
}  // namespace Backends

}  // namespace kovra
