// Textures made at run time (a video's output frames) by TextureId, for RawImage to draw. The
// producer decodes on its own thread and posts each RGBA frame to the main thread, where Upload
// copies it into the texture (resized when the frame size changes). Textures exist only while a
// window frontend holds the GL context; without one Upload returns false and keeps nothing.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/assets.h"

namespace kovra {

class TextureRegistry {
public:
    // A new id, never 0, never reused within the process.
    static TextureId Create();
    // Copies `width` x `height` RGBA8 pixels, rows top-first, into the texture of `id`.
    // False when no GL context is alive, `id` is 0, or the size or pointer is invalid.
    static bool Upload(TextureId id, const uint8_t* rgba, int width, int height);
    static void Release(TextureId id);
    // GL texture name (0 when none) and size, for the UI renderer.
    static unsigned GlName(TextureId id, int* width = nullptr, int* height = nullptr);

    // The window frontend marks the GL context alive after creating it and dead (freeing every
    // texture) before destroying it.
    static void SetContextAlive(bool alive);
};

}  // namespace kovra
