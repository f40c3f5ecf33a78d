// One open video file decoded by FFmpeg on a worker thread. The worker owns every FFmpeg object;
// the main thread sees only the frame slots and the sound ring, under one mutex. Frame slots are
// allocated once when the file opens, so steady playback allocates nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/ffmpeg/FfmpegVideo.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace kovra {

class FfmpegDecoder final : public VideoDecoder {
public:
    explicit FfmpegDecoder(std::string path);
    ~FfmpegDecoder() override;

    Status Poll(VideoInfo& info, std::string& error) override;
    bool TakeFrame(double time, VideoFrame& frame) override;
    int QueuedFrames() override;
    bool Finished() override;
    void Rewind() override;
    void SetSoundWanted(bool wanted) override;
    size_t ReadSound(int16_t* out, size_t frames) override;

    // Bytes held by this decoder's own buffers (frame slots and sound ring), for the benchmarks.
    size_t BufferBytes();

private:
    static constexpr int SLOTS = FFMPEG_QUEUE_FRAMES + 1;                  // the queue and the frame on show
    static constexpr size_t SOUND_RING_FRAMES = AudioSystem::STREAM_RATE;  // one second of stereo

    struct Slot {
        std::vector<uint8_t> rgba;
        double time = 0;
    };

    // Worker side.
    void Run();
    bool Open(std::string& error);
    void CloseCodecs();
    void Seek();
    void Drain(uint64_t generation);
    bool ReceiveVideo(uint64_t generation);
    void ReceiveSound(uint64_t generation);
    void EndOfFile(uint64_t generation, const std::string& reason);
    static int Interrupt(void* self);

    // Under mutex_ (the ring of queued slot indices, oldest first).
    void FreeSlot(int slot) { free_[freeCount_++] = slot; }
    bool HasFreeSlot() const { return freeCount_ > 0; }

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;  // the worker waits here for a free slot, a rewind or the stop
    std::atomic<bool> stopping_{false};
    Status status_ = Status::Opening;
    std::string error_;
    VideoInfo info_;
    Slot slots_[SLOTS];
    int queue_[SLOTS] = {};
    int queueHead_ = 0, queueCount_ = 0;
    int free_[SLOTS] = {};
    int freeCount_ = 0;
    int held_ = -1;
    bool eof_ = false, rewind_ = false, soundWanted_ = true;
    uint64_t generation_ = 0;
    std::vector<int16_t> sound_;  // ring of stereo frames
    size_t soundHead_ = 0, soundCount_ = 0;

    // Worker only.
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int videoStream_ = -1, audioStream_ = -1;
    double videoTimeBase_ = 0;
    int64_t videoStart_ = 0;
    double lastFrameTime_ = -1;
    bool anyFrame_ = false;
    std::string lastDecodeError_;
    std::vector<int16_t> soundScratch_;

    std::thread worker_;
};

}  // namespace kovra
