/*
 * Keeps one process-wide table that maps texture ids to GL textures and their sizes. Upload fills
 * an entry and creates its GL texture on first use, GlName reads the entry for drawing, and
 * Release blanks it. While the alive flag is false nothing is uploaded or handed out, so
 * SetContextAlive(true) has to come before the first Upload.
 */
#include "backends/sdl_gl/TextureRegistry.h"

#include <vector>

#include "backends/sdl_gl/GlFunctions.h"
#include "engine/Backends.h"

namespace kovra {
namespace {

struct Entry {
    GLuint name = 0;
    int width = 0, height = 0;
};

struct Registry {
    bool alive = false;
    uint32_t nextId = 1;
    std::vector<Entry> entries;  // by id
};

Registry& R() {
    static Registry r;
    return r;
}

}  // namespace

// Ids come from the engine, which hands them to players that exist before or without a window.
TextureId TextureRegistry::Create() { return Backends::NewTextureId(); }

bool TextureRegistry::Upload(TextureId id, const uint8_t* rgba, int width, int height) {
    Registry& r = R();
    // Sizes above 8192 are refused: no frame of ours is that large, and it bounds what a bad
    // stream can make us allocate.
    if (!r.alive || id.id == 0 || !rgba || width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    // Grow before taking the reference below, since resize may move the entries. Slot 0 stays
    // blank because id 0 is refused above.
    if (id.id >= r.entries.size()) r.entries.resize(id.id + 1);
    if (id.id >= r.nextId) r.nextId = id.id + 1;
    Entry& e = r.entries[id.id];
    if (!e.name) {
        gl::GenTextures(1, &e.name);
        gl::BindTexture(GL_TEXTURE_2D, e.name);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The default minifying filter needs mipmaps and none are made here; without this the
        // texture would be incomplete.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    gl::BindTexture(GL_TEXTURE_2D, e.name);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A fresh or released entry is 0x0, so its first frame allocates storage; later frames of the
    // same size reuse it.
    if (e.width != width || e.height != height) {
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        e.width = width;
        e.height = height;
    } else {
        gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    return true;
}

void TextureRegistry::Release(TextureId id) {
    Registry& r = R();
    if (id.id >= r.entries.size()) return;
    Entry& e = r.entries[id.id];
    if (e.name && r.alive) gl::DeleteTextures(1, &e.name);
    e = {};
}

unsigned TextureRegistry::GlName(TextureId id, int* width, int* height) {
    Registry& r = R();
    if (!r.alive || id.id >= r.entries.size()) return 0;
    const Entry& e = r.entries[id.id];
    if (width) *width = e.width;
    if (height) *height = e.height;
    return e.name;
}

void TextureRegistry::SetContextAlive(bool alive) {
    Registry& r = R();
    // Blanked entries keep their slots, so an id still held elsewhere works again with the first
    // Upload after a new context comes alive.
    if (!alive && r.alive)
        for (Entry& e : r.entries) {
            if (e.name) gl::DeleteTextures(1, &e.name);
            e = {};
        }
    r.alive = alive;
}

}  // namespace kovra
