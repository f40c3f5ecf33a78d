// VideoPlayer: the engine side of video playback. The backend's decoder works on its own thread;
// everything here runs in the player's per-frame hook on the main thread, so the notifications
// reach game code on the main thread and always on a later frame than the call that caused them.
#include <algorithm>

#include "engine/Backends.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/video.h"

namespace kovra {

namespace {

// Sound kept queued in the audio backend ahead of the speaker: enough to ride over a slow frame,
// short enough that pausing is heard at once.
constexpr double SOUND_AHEAD_SECONDS = 0.15;
constexpr size_t SOUND_CHUNK_FRAMES = 4096;
// Main thread only, shared by every player: no allocation per frame.
int16_t g_soundScratch[2 * SOUND_CHUNK_FRAMES];

// The file to open for a source address, or empty with `error` set when the address is refused.
std::string ResolveSource(const std::string& url, std::string& error) {
    if (url.empty()) {
        error = "no source address";
        return {};
    }
    if (url.rfind("file://", 0) == 0) {
        std::string path = url.substr(7);
        if (path.empty()) error = "no file in the address " + url;
        return path;
    }
    if (url.find("://") != std::string::npos) {
        error = "unsupported address " + url + " (only local files play; download it first)";
        return {};
    }
    return url.front() == '/' ? url : Content::FullPath(url);
}

}  // namespace

VideoPlayer::VideoPlayer() = default;

// A template copy takes the authored fields; its engine state starts fresh.
VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Component(other),
      url(other.url),
      playOnAwake(other.playOnAwake),
      isLooping(other.isLooping),
      muted(other.muted),
      volume(other.volume) {}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::VisitFields(FieldVisitor& v) {
    v.Field("url", url);
    v.Field("playOnAwake", playOnAwake);
    v.Field("isLooping", isLooping);
    v.Field("muted", muted);
    v.Field("volume", volume);
}

void VideoPlayer::OnCreated() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDestroyed() {
    Close();
    if (texture_.id)
        if (Frontend* f = Backends::FrontendOrNull()) f->ReleaseTexture(texture_);
    texture_ = {};
}

float VideoPlayer::Progress() const {
    if (length_ <= 0) return 0;
    return static_cast<float>(std::clamp(time_ / length_, 0.0, 1.0));
}

void VideoPlayer::Prepare() {
    if ((preparing_ || prepared_) && url == openedUrl_) {
        if (prepared_) announcePrepared_ = true;
        return;
    }
    const bool wantPlay = wantPlay_;
    Close();
    wantPlay_ = wantPlay;
    openedUrl_ = url;
    preparing_ = true;
    std::string error;
    const std::string path = ResolveSource(url, error);
    if (path.empty()) {
        pendingError_ = error;
        return;
    }
    VideoSystem* video = Backends::Video();
    if (!video) {
        pendingError_ = "no video backend in this build";
        return;
    }
    decoder_ = video->Open(path);
    soundMuted_ = muted;
    decoder_->SetSoundWanted(!muted);
}

bool VideoPlayer::CanDecode() { return Backends::Video() != nullptr; }

void VideoPlayer::Play() {
    paused_ = false;
    if (!prepared_) {
        wantPlay_ = true;
        Prepare();
        return;
    }
    if (ended_) {  // played to the end once: Play starts again
        decoder_->Rewind();
        time_ = 0;
        shownTime_ = -1;
        ended_ = false;
    }
    playing_ = true;
}

void VideoPlayer::Pause() {
    wantPlay_ = false;
    paused_ = prepared_ && (playing_ || time_ > 0);
    playing_ = false;
}

void VideoPlayer::Stop() {
    wantPlay_ = false;
    playing_ = false;
    paused_ = false;
    if (prepared_ && (time_ > 0 || ended_)) decoder_->Rewind();
    time_ = 0;
    shownTime_ = -1;
    ended_ = false;
}

void VideoPlayer::Close() {
    decoder_.reset();
    if (soundStream_)
        if (AudioSystem* audio = Backends::Audio()) audio->CloseStream(soundStream_);
    soundStream_ = 0;
    openedUrl_.clear();
    pendingError_.clear();
    shownPixels_ = nullptr;
    time_ = length_ = frameDuration_ = 0;
    shownTime_ = -1;
    framesShown_ = 0;
    width_ = height_ = 0;
    preparing_ = prepared_ = playing_ = paused_ = wantPlay_ = false;
    announcePrepared_ = ended_ = false;
}

void VideoPlayer::Fail(std::string message) {  // by value: Close clears pendingError_
    const std::string source = openedUrl_;
    Close();
    Log::Error("Video: cannot play " + source + ": " + message);
    errorReceived.Raise(*this, message);
}

void VideoPlayer::PollPreparing() {
    VideoInfo info;
    std::string error;
    switch (decoder_->Poll(info, error)) {
        case VideoDecoder::Status::Opening: return;
        case VideoDecoder::Status::Failed: Fail(error.empty() ? "the file cannot be decoded" : error); return;
        case VideoDecoder::Status::Ready: break;
    }
    preparing_ = false;
    prepared_ = true;
    width_ = info.width;
    height_ = info.height;
    length_ = info.length;
    frameDuration_ = info.frameDuration > 0 ? info.frameDuration : 1.0 / 25;
    if (!texture_.id) texture_ = Backends::NewTextureId();
    if (info.hasSound)
        if (AudioSystem* audio = Backends::Audio()) soundStream_ = audio->OpenStream();
    // Nothing can be heard without a stream: do not spend the worker's time on the sound track.
    if (!soundStream_) decoder_->SetSoundWanted(false);
    // A prepared player shows its first frame, as the surface that shows it expects.
    VideoFrame first;
    if (decoder_->TakeFrame(0, first)) Show(first);
    announcePrepared_ = true;
    if (wantPlay_) {
        wantPlay_ = false;
        playing_ = true;
    }
}

void VideoPlayer::Show(const VideoFrame& frame) {
    shownPixels_ = frame.rgba;
    shownTime_ = frame.time;
    width_ = frame.width;
    height_ = frame.height;
    ++framesShown_;
    if (Frontend* f = Backends::FrontendOrNull()) f->UploadTexture(texture_, frame.rgba, frame.width, frame.height);
}

void VideoPlayer::OnFrame() {
    if (preparing_ && !decoder_) {
        if (!pendingError_.empty()) Fail(pendingError_);
        return;
    }
    if (preparing_) PollPreparing();
    if (announcePrepared_) {
        announcePrepared_ = false;
        prepareCompleted.Raise(*this);  // handlers may Play, Stop or Prepare another address
    }
    if (!prepared_) return;
    if (muted != soundMuted_) {
        soundMuted_ = muted;
        decoder_->SetSoundWanted(!muted && soundStream_ != 0);
    }
    if (playing_) Advance(Time::UnscaledDeltaTime());
}

// The video's own clock runs on unscaled time, so a video plays on while the game's time scale is 0
// (a full-screen advert pauses the game, not itself).
void VideoPlayer::Advance(double seconds) {
    time_ += seconds;
    VideoFrame frame;
    if (decoder_->TakeFrame(time_, frame)) {
        Show(frame);
    } else if (decoder_->QueuedFrames() == 0 && !decoder_->Finished()) {
        // The decoder is behind: the clock waits for the next frame (the first one of a pass at
        // 0), so a slow worker makes the video stall rather than skip.
        time_ = std::min(time_, shownTime_ < 0 ? 0.0 : shownTime_ + frameDuration_);
    }
    FeedSound();
    if (!decoder_->Finished() || time_ < shownTime_ + frameDuration_) return;
    if (isLooping) {
        decoder_->Rewind();
        time_ = 0;
        shownTime_ = -1;
    } else {
        playing_ = false;
        ended_ = true;
        time_ = std::max(length_, shownTime_ + frameDuration_);
    }
    loopPointReached.Raise(*this);
}

void VideoPlayer::FeedSound() {
    AudioSystem* audio = Backends::Audio();
    if (!soundStream_ || muted || !audio) return;
    const size_t ahead = static_cast<size_t>(SOUND_AHEAD_SECONDS * AudioSystem::STREAM_RATE);
    size_t queued = audio->StreamQueued(soundStream_);
    while (queued < ahead) {
        const size_t n = decoder_->ReadSound(g_soundScratch, std::min(ahead - queued, SOUND_CHUNK_FRAMES));
        if (n == 0) break;
        audio->QueueStream(soundStream_, g_soundScratch, n, std::clamp(volume, 0.0f, 1.0f));
        queued += n;
    }
}

}  // namespace kovra
