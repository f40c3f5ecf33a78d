#include "backends/ffmpeg/FfmpegVideo.h"

#include "backends/ffmpeg/FfmpegDecoder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace kovra {

namespace {

class FfmpegVideo final : public VideoSystem {
public:
    // FFmpeg's own console chatter would bury the game's log; failures reach the player's error
    // notification with FFmpeg's message instead.
    FfmpegVideo() { av_log_set_level(AV_LOG_QUIET); }
    std::unique_ptr<VideoDecoder> Open(const std::string& path) override {
        return std::make_unique<FfmpegDecoder>(path);
    }
};

}  // namespace

std::unique_ptr<VideoSystem> CreateFfmpegVideo() { return std::make_unique<FfmpegVideo>(); }

}  // namespace kovra
