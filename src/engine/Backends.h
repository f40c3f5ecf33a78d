// The seams between the engine loop and its backends (physics, audio, video, window). The app
// installs one implementation of each at start-up (app/GameRunner.cpp); the engine calls them in
// its frame order. Game code never includes this header. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/assets.h"
#include "platform/math.h"

namespace kovra {

class PhysicsBackend;

// Steps the physics world. The engine calls FixedStep once per fixed step, after every
// component's OnPhysicsStep; the backend steps, writes dynamic transforms back and delivers
// contact-begin and trigger-enter hooks (Dispatch::ContactBegin / Dispatch::TriggerEnter below).
class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    virtual void FixedStep(float dt) = 0;
    // Called after destroyed objects were removed at the end of a frame.
    virtual void AfterDestroy() {}
    // Called before a scene load (or the engine's end) destroys the old scene's objects.
    virtual void BeforeSceneLoad() {}
    // What the physics components talk to (engine/PhysicsBackend.h); nullptr: the components keep
    // their values and nothing simulates them.
    virtual PhysicsBackend* Components() { return nullptr; }
};

// Plays sound files. A voice group ties one-shots to their AudioSource so they can be stopped.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    virtual void PlayOneShot(const std::string& fullPath, float volume, uint32_t group) = 0;
    // Plays the clip over and over until its group is stopped (music). A backend without loops
    // plays it once.
    virtual void PlayLoop(const std::string& fullPath, float volume, uint32_t group) {
        PlayOneShot(fullPath, volume, group);
    }
    virtual void StopGroup(uint32_t group) = 0;
    virtual bool IsGroupPlaying(uint32_t group) = 0;
    // Holds every one-shot where it is (a full-screen advert is showing) and lets it go on;
    // streams (a video's own sound) are not held.
    virtual void SetOneShotsPaused(bool /*paused*/) {}

    // Streamed sound (a video's track): interleaved stereo 16-bit samples at STREAM_RATE, pushed
    // by the main thread. OpenStream returns 0 when this backend cannot stream; QueueStream
    // returns the sample frames it took; StreamQueued counts those not played yet.
    static constexpr int STREAM_RATE = 48000;
    virtual uint32_t OpenStream() { return 0; }
    virtual size_t QueueStream(uint32_t /*stream*/, const int16_t* /*samples*/, size_t /*frames*/, float /*volume*/) {
        return 0;
    }
    virtual size_t StreamQueued(uint32_t /*stream*/) { return 0; }
    virtual void CloseStream(uint32_t /*stream*/) {}
};

// What a video decoder reports once it has opened its file and decoded the first frame.
struct VideoInfo {
    int width = 0, height = 0;
    double length = 0;         // seconds, 0 when the file does not say
    double frameDuration = 0;  // seconds per frame
    bool hasSound = false;
};

// One frame of a video: RGBA rows top-first, `time` seconds from the start.
struct VideoFrame {
    const uint8_t* rgba = nullptr;
    int width = 0, height = 0;
    double time = 0;
};

// One open video file. The backend demuxes and decodes on a thread of its own into a bounded
// queue of frames and a bounded ring of sound, so memory is bounded by the queue, not the file.
// Every call is made from the main thread and returns at once.
class VideoDecoder {
public:
    enum class Status { Opening, Ready, Failed };
    virtual ~VideoDecoder() = default;  // stops and joins the worker
    // Ready once the first frame is decoded; Failed with the decoder's message.
    virtual Status Poll(VideoInfo& info, std::string& error) = 0;
    // When the oldest queued frame is due (its time <= `time`), drops the frame held since the
    // last call and every queued frame older than the newest one due, and holds that one until
    // the next such call. False, keeping the held frame, when none is due.
    virtual bool TakeFrame(double time, VideoFrame& frame) = 0;
    virtual int QueuedFrames() = 0;
    // Every frame of the file has been decoded and taken.
    virtual bool Finished() = 0;
    // Drops what is queued and decodes again from the start.
    virtual void Rewind() = 0;
    // Whether the sound track is decoded at all (off while muted).
    virtual void SetSoundWanted(bool wanted) = 0;
    // Copies up to `frames` decoded stereo sample frames at AudioSystem::STREAM_RATE.
    virtual size_t ReadSound(int16_t* out, size_t frames) = 0;
};

class VideoSystem {
public:
    virtual ~VideoSystem() = default;
    // Starts opening the file at `path` on a worker; never blocks and never returns nullptr.
    virtual std::unique_ptr<VideoDecoder> Open(const std::string& path) = 0;
};

// Pointer state as the frontend or scripted input reports it each frame.
struct PointerState {
    Vec2 position;
    bool held = false;
    float wheel = 0;  // wheel notches turned this frame, away from the player positive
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
    // The window was minimised or hidden, or the system sent the app to the background, in this
    // frame's events (the engine flushes the saved settings to the disk at once).
    virtual bool WentToBackground() { return false; }
    // Run-time textures (video frames): copies RGBA rows top-first into the texture of `id`.
    // False when there is no GPU context (headless), which is not an error.
    virtual bool UploadTexture(TextureId /*id*/, const uint8_t* /*rgba*/, int /*width*/, int /*height*/) {
        return false;
    }
    virtual void ReleaseTexture(TextureId /*id*/) {}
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
void SetVideo(std::unique_ptr<VideoSystem> video);
PhysicsSystem* Physics();
AudioSystem* Audio();
Frontend* FrontendOrNull();
VideoSystem* Video();
// A new run-time texture id: never 0, never reused within the process.
TextureId NewTextureId();
// Pixels along the top and bottom edges that a banner advert holds while it shows (the ad
// overlay reports them; Screen::SafeArea keeps clear of them). No effect without an engine.
void ReserveScreenEdges(int top, int bottom);
// A full-screen advert takes every touch (EngineCore::CapturePointer); no effect without an engine.
void CapturePointer(Object* root);
void ReleasePointer();
}  // namespace Backends

}  // namespace kovra
