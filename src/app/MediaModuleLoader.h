// The desktop program's video playback and clip encoder, from the media module
// (backends/ffmpeg/MediaModule.h) loaded on first use: a run that plays no video and makes no clip
// never loads FFmpeg. The program's CreateClipEncoder goes through it too. Main thread only.
#pragma once

#include <memory>

#include "backends/ffmpeg/MediaModule.h"

namespace kovra {

// The module's table, or nullptr with one error line (then again nullptr, silently) when the
// module cannot be loaded: videos then fail as a damaged file does, and no clip is made.
const MediaModule* LoadMediaModule();

// The video system the program installs: it loads the module at its first Open. Without the
// module each decoder it returns fails at once, so every player takes its error path.
std::unique_ptr<VideoSystem> CreateModuleVideo();

}  // namespace kovra
