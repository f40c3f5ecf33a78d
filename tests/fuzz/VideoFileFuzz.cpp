// A video file as a download or a damaged disk may leave it: the FFmpeg decoder opens it on its
// worker, reports Ready or Failed (with a message), and hands out frames of the size it announced,
// never crashing. Each input is written to a file because the decoder reads files.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "FuzzCheck.h"
#include "backends/ffmpeg/FfmpegDecoder.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kovra::Log::SetStderrEnabled(false);  // a damaged file's error lines are expected here
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kovra-video-fuzz-" + std::to_string(::getpid()) + ".mp4")).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    static auto video = kovra::CreateFfmpegVideo();  // quiets FFmpeg's own log
    kovra::FfmpegDecoder decoder(path);
    kovra::VideoInfo info;
    std::string error;
    kovra::VideoDecoder::Status status;
    // Bounded: a decoder that never decides is a fault too (the player would wait for ever).
    for (int i = 0; (status = decoder.Poll(info, error)) == kovra::VideoDecoder::Status::Opening; ++i) {
        FUZZ_CHECK(i < 20000);
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    if (status == kovra::VideoDecoder::Status::Failed) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(info.width > 0 && info.height > 0 && info.width <= kovra::FFMPEG_MAX_SIZE &&
               info.height <= kovra::FFMPEG_MAX_SIZE);
    kovra::VideoFrame frame;
    int16_t sound[2 * 256];
    for (int taken = 0, i = 0; taken < 30 && !decoder.Finished() && i < 20000; ++i) {
        if (decoder.TakeFrame(1e9, frame)) {
            FUZZ_CHECK(frame.rgba && frame.width == info.width && frame.height == info.height && frame.time >= 0);
            ++taken;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        decoder.ReadSound(sound, 256);
    }
    decoder.Rewind();  // and the stop while the worker may be mid-file
    return 0;
}
