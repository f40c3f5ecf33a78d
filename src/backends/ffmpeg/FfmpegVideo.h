// The video backend over FFmpeg (libavformat, libavcodec, libswscale, libswresample): each opened
// file gets a decoder with a worker thread of its own. The app installs it with Backends::SetVideo;
// the VideoPlayer component is its only caller, on the main thread.
#pragma once

#include <memory>

#include "engine/Backends.h"

namespace kovra {

// Frames decoded ahead of the one on show; with the one on show this bounds a player's pictures.
constexpr int FFMPEG_QUEUE_FRAMES = 4;
// Larger pictures are refused: no video of ours is that large, and it bounds what a bad file can
// make us allocate.
constexpr int FFMPEG_MAX_SIZE = 4096;

std::unique_ptr<VideoSystem> CreateFfmpegVideo();

}  // namespace kovra
