// The browser build has no MP4 encoder (no FFmpeg): replays play, clips are not exported.
#include "platform/clip.h"

namespace kovra {

std::unique_ptr<ClipEncoder> CreateClipEncoder() { return nullptr; }

}  // namespace kovra
