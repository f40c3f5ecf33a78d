/*
 * Turns a content font path and a pixel size into a glyph atlas on the GPU. Find rounds the size
 * up to a bucket and asks the per-component memo first; on a miss, File supplies the font's bytes,
 * read once per path, and Atlas bakes or reuses the texture for that bucket. Empty bytes mark a
 * font as unusable, and Find then tries the default font under the empty path. Memo entries point
 * at atlases owned by the files, so Release drops both together.
 */
#include "backends/sdl_gl/FontCache.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "backends/sdl_gl/GlFunctions.h"
#include "platform/assets.h"
#include "platform/log.h"

namespace kovra {
namespace {

// Must stay in ascending order: Bucket takes the first entry that is not below the request.
constexpr float BUCKETS[] = {10, 14, 18, 24, 32, 40, 48, 64, 80, 96, 128};

// An empty file counts as a failure, so success means there is at least one byte to parse.
bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

}  // namespace

// The tables start at 32 and 160, so 'A' (65) is ascii[33] and code 233 is latin1[73]. Codes below
// 32, from 127 to 159 and above 255 give '?'.
const stbtt_packedchar& FontAtlas::Glyph(uint32_t cp) const {
    if (cp >= 32 && cp <= 126) return ascii[cp - 32];
    if (cp >= 160 && cp <= 255) return latin1[cp - 160];
    return ascii['?' - 32];
}

FontCache::~FontCache() { Release(); }

void FontCache::Release() {
    // GlTexture has no destructor, so the textures must be freed before the records that name them
    // go.
    for (auto& f : files_)
        for (auto& a : f->atlases) FreeTexture(a->texture);
    files_.clear();
    memo_.Clear();
}

GlTexture CreateCoverageTexture(const unsigned char* coverage, int width, int height) {
    // White with the coverage as alpha, so that text uses the same shader as pictures. Spelled
    // out as RGBA texels: WebGL2 has no texture swizzle.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 255);
    // Texel i keeps its alpha at byte i * 4 + 3; the three colour bytes stay at the 255 fill.
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) rgba[i * 4 + 3] = coverage[i];
    GlTexture t = CreateClampedTexture(GL_RGBA8, GL_RGBA, rgba.data(), width, height);
    // GL's default minification reads mipmaps, which this texture lacks; without this line it
    // would be incomplete.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return t;
}

// A size of 20 gives 24 and 24 stays 24. Above 128 the result is 128, so larger text is scaled up.
float FontCache::Bucket(float pixelSize) {
    for (float b : BUCKETS)
        if (pixelSize <= b) return b;
    return BUCKETS[std::size(BUCKETS) - 1];
}

FontCache::FontFile& FontCache::File(const std::string& contentPath) {
    for (auto& f : files_)
        if (f->key == contentPath) return *f;
    auto file = std::make_unique<FontFile>();
    file->key = contentPath;
    const std::string full = contentPath.empty() ? std::string(DEFAULT_FONT) : Content::FullPath(contentPath);
    // A failed font is still recorded, with empty data, so the error is logged once and later
    // calls do not read the disk again.
    if (!ReadFile(full, file->data) || stbtt_GetFontOffsetForIndex(file->data.data(), 0) < 0) {
        file->data.clear();
        Log::Error("Renderer: font \"" + (contentPath.empty() ? full : contentPath) + "\" cannot be read" +
                   (contentPath.empty() ? "; text is not drawn" : "; the default font is used"));
    }
    files_.push_back(std::move(file));
    // Entries sit behind unique_ptr, so this reference survives later growth of files_.
    return *files_.back();
}

const FontAtlas* FontCache::Atlas(FontFile& file, float bucket) {
    if (file.data.empty()) return nullptr;
    for (auto& a : file.atlases)
        if (a->bakedSize == bucket) return a.get();
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, file.data.data(), stbtt_GetFontOffsetForIndex(file.data.data(), 0))) return nullptr;
    auto atlas = std::make_unique<FontAtlas>();
    atlas->bakedSize = bucket;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Font units to pixels, with ascent minus descent filling the bucket: ascent 1900, descent
    // -500 and bucket 24 give 0.01, so 19 and -5 pixels.
    const float scale = stbtt_ScaleForPixelHeight(&info, bucket);
    atlas->ascent = static_cast<float>(ascent) * scale;
    atlas->descent = static_cast<float>(descent) * scale;
    atlas->lineGap = static_cast<float>(gap) * scale;
    // Small sizes are oversampled for smoother edges when the text is scaled between buckets.
    const unsigned over = bucket <= 32 ? 2 : 1;
    for (int size = 256; size <= 4096; size *= 2) {
        std::vector<unsigned char> pixels(static_cast<size_t>(size) * size);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, pixels.data(), size, size, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&pack, over, over);
        stbtt_pack_range ranges[2] = {};
        ranges[0].font_size = bucket;
        ranges[0].first_unicode_codepoint_in_range = 32;
        // 32 + 95 - 1 = 126 and, below, 160 + 96 - 1 = 255: the counts must match the array sizes
        // in FontAtlas and the ranges in Glyph.
        ranges[0].num_chars = 95;
        ranges[0].chardata_for_range = atlas->ascii;
        ranges[1].font_size = bucket;
        ranges[1].first_unicode_codepoint_in_range = 160;
        ranges[1].num_chars = 96;
        ranges[1].chardata_for_range = atlas->latin1;
        const int ok = stbtt_PackFontRanges(&pack, file.data.data(), 0, ranges, 2);
        stbtt_PackEnd(&pack);
        if (!ok) continue;  // did not fit: try the next size up
        atlas->texture = CreateCoverageTexture(pixels.data(), size, size);
        file.atlases.push_back(std::move(atlas));
        return file.atlases.back().get();
    }
    Log::Error("Renderer: font \"" + file.key + "\" does not fit an atlas at size " +
               std::to_string(static_cast<int>(bucket)));
    // Marks the whole file unusable, so later calls return at once instead of repeating the bake.
    // Atlases already baked stay alive for the memo entries that point at them.
    file.data.clear();
    return nullptr;
}

const FontAtlas* FontCache::Find(ComponentHandle owner, const std::string& contentPath, float pixelSize) {
    const float bucket = Bucket(pixelSize);
    // The memo's key is the path alone, so the bucket is checked here; a component whose text
    // changes bucket takes the longer way once.
    if (const FontAtlas* a = memo_.Find(owner, contentPath); a && a->bakedSize == bucket) return a;
    const FontAtlas* atlas = Atlas(File(contentPath), bucket);
    if (!atlas && !contentPath.empty()) atlas = Atlas(File(""), bucket);
    // Stored under the requested path even when the atlas came from the default font, so an
    // unreadable font is not searched for again each frame.
    if (atlas) memo_.Store(owner, contentPath, atlas);
    return atlas;
}

}  // namespace kovra
