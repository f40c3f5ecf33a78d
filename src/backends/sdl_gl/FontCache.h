// Glyph atlases baked with stb_truetype: one atlas per font file and size bucket, baked on first
// use and kept for the life of the renderer; text of any size is drawn from the nearest bucket at
// or above it, scaled. Covers printable ASCII and Latin-1; other characters draw as '?'. A font
// that cannot be read logs one error line and falls back to the default font.
// Main thread (GL context).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

#include "backends/sdl_gl/ComponentSlotCache.h"
#include "backends/sdl_gl/PictureCache.h"

namespace kovra {

struct FontAtlas {
    GlTexture texture;                           // one channel, read as white with coverage in alpha
    float bakedSize = 0;                         // pixel height the atlas was baked at
    float ascent = 0, descent = 0, lineGap = 0;  // pixels at bakedSize; descent is negative
    stbtt_packedchar ascii[95] = {};             // 32..126
    stbtt_packedchar latin1[96] = {};            // 160..255
    const stbtt_packedchar& Glyph(uint32_t codepoint) const;
};

// A one-channel texture of glyph coverage, sampled as white with the coverage as alpha.
GlTexture CreateCoverageTexture(const unsigned char* coverage, int width, int height);

class FontCache {
public:
    static constexpr const char* DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();
    void Release();
    // The atlas for a content font path (empty: the default font) at a pixel size; nullptr when
    // neither the font nor the default font can be read. Memoised per component.
    const FontAtlas* Find(ComponentHandle owner, const std::string& contentPath, float pixelSize);
    // The size bucket that serves a pixel size.
    static float Bucket(float pixelSize);

private:
    struct FontFile {
        std::string key;                  // content path, or "" for the default
        std::vector<unsigned char> data;  // empty: failed to read
        std::vector<std::unique_ptr<FontAtlas>> atlases;
    };
    FontFile& File(const std::string& contentPath);
    const FontAtlas* Atlas(FontFile& file, float bucket);
    std::vector<std::unique_ptr<FontFile>> files_;
    ComponentSlotCache<const FontAtlas> memo_;
};

}  // namespace kovra
