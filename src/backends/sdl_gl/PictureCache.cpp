/*
 * Loads pictures into GL textures and keeps one per content path. Find answers from the
 * per-component memo or goes through Load, which decodes the file on its first request. Both
 * return references into the cache or to the white texture, valid until Release. Init must come
 * first, as the white texture it creates stands in for empty paths and failed files.
 */
#include "backends/sdl_gl/PictureCache.h"

#include <stb/stb_image.h>

#include "backends/sdl_gl/GlFunctions.h"
#include "platform/assets.h"
#include "platform/log.h"

namespace kovra {

GlTexture CreateClampedTexture(unsigned internalFormat, unsigned format, const unsigned char* pixels, int width,
                               int height) {
    GlTexture t;
    t.width = width;
    t.height = height;
    gl::GenTextures(1, &t.id);
    gl::BindTexture(GL_TEXTURE_2D, t.id);
    // Rows are tightly packed, while GL assumes 4-byte alignment by default: a one-byte-per-pixel
    // row 3 wide would be read as 4 bytes. The setting stays in force for later uploads.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, GL_UNSIGNED_BYTE,
                   pixels);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

// The calls after creation act on the bound texture, so they rely on CreateClampedTexture leaving
// it bound.
GlTexture CreateRgbaTexture(const unsigned char* rgba, int width, int height, bool mipmaps) {
    GlTexture t = CreateClampedTexture(GL_RGBA8, GL_RGBA, rgba, width, height);
    if (mipmaps) {
        gl::GenerateMipmap(GL_TEXTURE_2D);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minification expects mipmaps, and a texture without them would be
        // incomplete and not sample properly.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return t;
}

void FreeTexture(GlTexture& t) {
    // The pointer test covers destruction before GL was loaded.
    if (t.id && gl::DeleteTextures) gl::DeleteTextures(1, &t.id);
    t = {};
}

PictureCache::~PictureCache() { Release(); }

void PictureCache::Init() {
    const unsigned char white[4] = {255, 255, 255, 255};
    white_ = CreateRgbaTexture(white, 1, 1, false);
}

void PictureCache::Release() {
    FreeTexture(white_);
    for (auto& [path, t] : byPath_) FreeTexture(t);
    byPath_.clear();
    // The memo points at white_ and at map entries, so it is cleared along with them.
    memo_.Clear();
}

const GlTexture& PictureCache::Find(ComponentHandle owner, const std::string& contentPath) {
    if (const GlTexture* t = memo_.Find(owner, contentPath)) return *t;
    const GlTexture& t = Load(contentPath);
    memo_.Store(owner, contentPath, &t);
    return t;
}

const GlTexture& PictureCache::Load(const std::string& contentPath) {
    if (contentPath.empty()) return white_;
    auto it = byPath_.find(contentPath);
    if (it == byPath_.end()) {
        GlTexture t;
        int w = 0, h = 0, comp = 0;
        // The final 4 makes stb_image expand to RGBA whatever the file holds, as the upload
        // expects; `comp` receives the file's own channel count.
        unsigned char* pixels = stbi_load(Content::FullPath(contentPath).c_str(), &w, &h, &comp, 4);
        if (!pixels) {
            Log::Error("Renderer: picture \"" + contentPath + "\" cannot be read (" +
                       (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + "); drawn as a plain rectangle");
        } else {
            t = CreateRgbaTexture(pixels, w, h, true);
            // GL has copied the pixels by now, so the decoder's buffer can go.
            stbi_image_free(pixels);
        }
        it = byPath_.emplace(contentPath, t).first;  // unordered_map nodes keep addresses stable
    }
    // A failed picture stays in the map with id 0, so it is not read or logged again, and resolves
    // to white here.
    return it->second.id ? it->second : white_;
}

}  // namespace kovra
