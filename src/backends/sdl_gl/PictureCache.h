// Pictures (PNG, through stb_image) as GL textures, loaded on first use and cached by content
// path for the life of the renderer. A picture that cannot be read logs one error line and draws
// as a plain rectangle of its colour. Also owns the 1x1 white texture plain rectangles use.
// Main thread (GL context).
#pragma once

#include <string>
#include <unordered_map>

#include "backends/sdl_gl/ComponentSlotCache.h"

namespace kovra {

struct GlTexture {
    unsigned id = 0;
    int width = 0, height = 0;
};

// A 2D texture bound on return, clamped at its edges and linearly magnified; the caller sets the
// minification (and anything else its kind needs).
GlTexture CreateClampedTexture(unsigned internalFormat, unsigned format, const unsigned char* pixels, int width,
                               int height);
// Creates an RGBA8 texture from rows top-first (so v = 0 is the picture's top row).
GlTexture CreateRgbaTexture(const unsigned char* rgba, int width, int height, bool mipmaps);
void FreeTexture(GlTexture& texture);

class PictureCache {
public:
    PictureCache() = default;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;
    ~PictureCache();
    void Init();
    void Release();
    const GlTexture& White() const { return white_; }
    // The picture's texture, memoised per component; the white texture when it failed to load.
    const GlTexture& Find(ComponentHandle owner, const std::string& contentPath);
    const GlTexture& Load(const std::string& contentPath);

private:
    GlTexture white_;
    std::unordered_map<std::string, GlTexture> byPath_;  // id 0: failed to load
    ComponentSlotCache<const GlTexture> memo_;
};

}  // namespace kovra
