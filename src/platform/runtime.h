// Engine-wide services reached by free functions: the game clock, scenes and templates, object
// creation and destruction, scene-wide look-ups, random numbers, application facts, the screen
// and the main-thread queue. They act on the running engine; main thread only unless noted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/json.h"
#include "platform/object.h"

namespace kovra {

namespace Time {
float Now();          // game clock, seconds; stands still at time scale 0
double NowPrecise();  // the same clock in double precision
float DeltaTime();    // scaled seconds since the previous frame
float UnscaledDeltaTime();
float FixedDeltaTime();  // 0.02
float TimeScale();
void SetTimeScale(float scale);  // negative values clamp to 0
int64_t FrameCount();
void SetTargetFrameRate(int fps);  // frames per second the windowed loop aims at; <= 0: unlimited
int TargetFrameRate();
double RealSeconds();  // wall-clock seconds since start (not for game logic)
}  // namespace Time

// Waits on real network services (the remote configuration's fetch, a VAST document or creative)
// count wall-clock time: a headless run paces its frames to real time while one is held, and the
// splash counts its steps' limits on the wall clock then. Embedded services never hold one, so
// seeded headless runs stay reproducible. Any thread.
namespace NetworkWait {
// Held while a request is waited on; the wait ends when the last copy is dropped.
std::shared_ptr<void> Hold();
bool Active();
}  // namespace NetworkWait

namespace Scenes {
// Loads content/scenes/NAME.json at the end of this frame; every object that is not persistent
// is destroyed first. A missing scene logs an error and keeps the current one.
void Load(const std::string& name);
const std::string& ActiveName();
}  // namespace Scenes

// Creates an empty active object at the origin, in the active scene.
Object* CreateObject(const std::string& name, Object* parent = nullptr);
// Clones a template and calls the creation hooks of the copy before returning. With a parent and
// keepWorld false the template's root transform is taken as local to the parent.
Object* Instantiate(const TemplateRef& templ, Object* parent = nullptr, bool keepWorld = false);
Object* Instantiate(const TemplateRef& templ, Vec3 position, Quat rotation, Object* parent = nullptr);
// Takes effect at the end of the frame, with the object's children.
void Destroy(Object* object);
// Removes one component at the end of the frame (OnDeactivated and OnDestroyed run then); its
// object and the other components stay. Handles to it read as empty afterwards.
void Destroy(Component* component);
// Every loaded object with this name (roots and children), first match in load order.
Object* FindObject(const std::string& name);
// First component of type T on an active object of the loaded scenes, in load order.
template <class T>
T* FindFirstOfType();
Component* FindFirstOfType(bool (*accepts)(const Component*));
// Root objects of the loaded scenes, in load order (persistent ones included). The view is
// valid until the hierarchy next changes; copy it to iterate while creating or destroying.
const std::vector<Object*>& RootObjects();
// Changes whenever an object or a component is added, removed or moved anywhere in the tree: a
// cache of what a subtree holds stays valid while this reads the same.
uint64_t TreeVersion();

namespace Random {
void Seed(uint64_t seed);
int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
float Range(float minInclusive, float maxInclusive);
float Value();  // [0, 1]
}  // namespace Random

namespace App {
// The application settings: content/config/app.json with the --config file's members over it,
// read once at start-up. Version() and Identifier() come from it.
const JsonValue& Settings();
const std::string& Version();     // "1.0.0"
const std::string& Identifier();  // reverse-domain application id
const std::string& DataFolder();  // exists after start-up; settings, log, caches, analytics
// DataFolder()/name, made when missing; empty with an error line when it is not a folder of its
// own (a link there is never written through).
std::string DataSubfolder(const std::string& name);
bool IsHeadless();
// Ends the program after the current frame (the back key on the start menu).
void Quit();
// Opens a web or store address with the desktop's opener (argument vector, no shell); other
// schemes are refused with an error line. Headless runs log the address instead.
bool OpenUrl(const std::string& url);
}  // namespace App

namespace Screen {
int Width();
int Height();
bool IsPortrait();  // taller than wide
// The part of the screen that nothing of the device covers and no banner advert holds, in
// pixels (origin bottom-left); the whole screen unless the frontend, the ad overlay or a test
// reports insets.
Rect SafeArea();
}  // namespace Screen

namespace MainThread {
// Any thread: queues work for the main thread, run at the start of the next frame in order.
void Post(std::function<void()> work);
}  // namespace MainThread

template <class T>
T* FindFirstOfType() {
    return static_cast<T*>(FindFirstOfType([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }));
}

}  // namespace kovra
