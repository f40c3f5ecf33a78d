// Video playback: a VideoPlayer component opens the file named by its source address, decodes it
// on a worker thread of the video backend and shows its frames in its output texture at the
// video's own pace, with sound through the audio backend unless muted. The player owns its texture
// and its decoder; notifications are raised on the main thread from the player's per-frame hook,
// never inside the call that caused them. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/assets.h"
#include "platform/notification.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace kovra {

class VideoDecoder;
struct VideoFrame;

class VideoPlayer : public Component {
public:
    // Authored. The source address: "file:///abs/path.mp4", an absolute path, or a content path.
    // Other schemes (http, https...) are refused through the error notification: downloads go
    // through the HTTP platform first.
    std::string url;
    bool playOnAwake = false;  // prepare and play when the component is created
    bool isLooping = false;    // start again at the end (the end notification is raised each time)
    bool muted = false;        // no sound; the sound track is then not even decoded
    float volume = 1;          // 0 to 1
    void VisitFields(FieldVisitor& v) override;

    // Opens `url` and decodes up to the first frame; prepareCompleted or errorReceived follows on a
    // later frame. Calling it again for the same address while prepared raises prepareCompleted
    // again; a new address closes the old file first.
    void Prepare();
    bool IsPrepared() const { return prepared_; }
    // False in a build without a video backend: every source then fails, whatever its file holds.
    static bool CanDecode();
    // Starts or resumes playback, preparing first when needed.
    void Play();
    void Pause();
    // Ends playback and goes back to the start; the texture keeps the last frame shown.
    void Stop();
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }

    // Frame size in pixels and length in seconds, 0 until prepared (length 0 also when unknown).
    int Width() const { return width_; }
    int Height() const { return height_; }
    double Length() const { return length_; }
    // Seconds of the video played, and Time() / Length() clamped to [0, 1] (0 when unknown).
    double Time() const { return time_; }
    float Progress() const;
    // Frames shown since the last Prepare (for tests and the benchmarks).
    int64_t FramesShown() const { return framesShown_; }

    // The output texture (0 until prepared), for RawImage::texture.
    TextureId Texture() const { return texture_; }
    // The frame on show, RGBA rows top-first, Width() x Height(); nullptr before the first frame.
    // Headless runs have no texture in a GPU, but this is kept just the same.
    const uint8_t* FramePixels() const { return shownPixels_; }

    Notification<VideoPlayer&> prepareCompleted;
    // The decoder's or the player's own message ("no such file", "Invalid data found...").
    Notification<VideoPlayer&, const std::string&> errorReceived;
    // The last frame has been shown for its time (each time round when looping).
    Notification<VideoPlayer&> loopPointReached;

    VideoPlayer();
    VideoPlayer(const VideoPlayer& other);
    VideoPlayer& operator=(const VideoPlayer&) = delete;
    ~VideoPlayer() override;
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void Close();
    void Fail(std::string message);
    void PollPreparing();
    void Advance(double seconds);
    void Show(const VideoFrame& frame);
    void FeedSound();

    std::unique_ptr<VideoDecoder> decoder_;
    std::string openedUrl_;
    std::string pendingError_;
    TextureId texture_{};
    const uint8_t* shownPixels_ = nullptr;
    double time_ = 0, length_ = 0, frameDuration_ = 0, shownTime_ = -1;
    int64_t framesShown_ = 0;
    int width_ = 0, height_ = 0;
    uint32_t soundStream_ = 0;
    bool preparing_ = false, prepared_ = false, playing_ = false, paused_ = false, wantPlay_ = false;
    bool announcePrepared_ = false, ended_ = false, soundMuted_ = false;
};

}  // namespace kovra
