// The FFmpeg backend's entry points as one table, for a program that loads this backend as a
// module (dlopen) only when it first plays a video or makes a clip: a run without either never
// loads FFmpeg's libraries. The module exports MEDIA_MODULE_ENTRY; main thread only.
#pragma once

#include <memory>

#include "engine/Backends.h"
#include "platform/clip.h"

namespace kovra {

struct MediaModule {
    // As CreateFfmpegVideo and CreateFfmpegClipEncoder.
    std::unique_ptr<VideoSystem> (*createVideo)();
    std::unique_ptr<ClipEncoder> (*createClipEncoder)();
};

// The name of the module's one exported function, returning its table.
inline constexpr const char* MEDIA_MODULE_ENTRY = "kovra_media_module";
inline constexpr const char* MEDIA_MODULE_FILE = "kovra_media.so";

}  // namespace kovra
