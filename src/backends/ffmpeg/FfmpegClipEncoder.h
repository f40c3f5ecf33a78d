// The clip encoder over FFmpeg's libraries: libx264 H.264 (yuv420p) and AAC in an MP4. Frames go
// through a small ring of RGB slots, allocated once at Open, to a worker thread that owns every
// FFmpeg object; the caller's thread only copies into a free slot. Sound is encoded in step with
// the pictures so the file is interleaved.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/AtomicFile.h"
#include "platform/clip.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace kovra {

// The program gets its encoder through the media module (MediaModule.h); tests and tools that link
// this backend call this directly.
std::unique_ptr<ClipEncoder> CreateFfmpegClipEncoder();

class FfmpegClipEncoder final : public ClipEncoder {
public:
    FfmpegClipEncoder() = default;
    ~FfmpegClipEncoder() override;
    FfmpegClipEncoder(const FfmpegClipEncoder&) = delete;
    FfmpegClipEncoder& operator=(const FfmpegClipEncoder&) = delete;

    bool Open(const std::string& path, const ClipFormat& format, std::vector<float> sound, std::string& error) override;
    bool AddFrame(const uint8_t* rgbTopFirst) override;
    bool Finish(std::string& error) override;
    int FramesAdded() const override { return added_; }

private:
    static constexpr int SLOTS = 4;

    bool OpenCodecs(std::string& error);
    void Run();
    bool EncodeVideo(const uint8_t* rgb, int64_t pts, std::string& error);
    bool EncodeSoundUntil(int64_t samples, std::string& error);
    bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error);
    void Close();

    std::string path_;
    // The file being written: unnamed until Finish gives it the clip's name, so a stopped or
    // killed export leaves nothing behind.
    std::unique_ptr<AtomicFile> file_;
    ClipFormat format_;
    std::vector<float> sound_;
    int64_t soundDone_ = 0;

    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> slots_[SLOTS];
    int queue_[SLOTS] = {};
    int head_ = 0, count_ = 0;
    bool closing_ = false;
    bool failed_ = false;
    std::string error_;

    std::thread worker_;
    int added_ = 0;
    int next_ = 0;  // next slot to fill (the caller's)
    bool open_ = false;

    // Worker's (and Open's before the worker starts).
    AVFormatContext* format_ctx_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* samples_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scale_ = nullptr;
    int64_t framesEncoded_ = 0;
};

}  // namespace kovra
