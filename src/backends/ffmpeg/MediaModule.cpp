// The table a program finds with dlsym(MEDIA_MODULE_ENTRY) once it has loaded this module.
#include "backends/ffmpeg/MediaModule.h"

#include "backends/ffmpeg/FfmpegClipEncoder.h"
#include "backends/ffmpeg/FfmpegVideo.h"

extern "C" {
#include <libavutil/log.h>
}

namespace kovra {
namespace {

constexpr MediaModule MODULE{CreateFfmpegVideo, CreateFfmpegClipEncoder};

}  // namespace
}  // namespace kovra

extern "C" __attribute__((visibility("default"))) const kovra::MediaModule* kovra_media_module() {
    // Quiet from the start, as the video system keeps it: an export that only encodes would
    // otherwise print the encoder's console chatter.
    av_log_set_level(AV_LOG_QUIET);
    return &kovra::MODULE;
}
