/*
 * Turns a tree of UI widgets into textured triangles and draws them in batches. Draw sorts the
 * live canvases, BeginDraw sets the GL state, and DrawWidget walks each tree, handing images and
 * text to code that appends vertices to one shared list. SetTexture must be called before the
 * vertices that use it: a change of texture flushes what has been gathered so far, which keeps the
 * painting order. Positions are pixels with y upwards, while texture v runs downwards. Init must
 * succeed before Draw does anything.
 */
#include "backends/sdl_gl/UiRenderer.h"

#include <algorithm>

#include "backends/sdl_gl/GlFunctions.h"
#include "backends/sdl_gl/TextureRegistry.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kovra {
namespace {

// Maps pixels to clip space with the origin at the bottom left: on a 1280x720 target (0, 0)
// becomes (-1, -1) and (640, 360) becomes (0, 0).
const char* UI_VS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* UI_FS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Decodes one UTF-8 sequence at `i`, advancing it; malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // The caller must ensure i < s.size(). At least one byte is consumed per call, so loops over a
    // string always end.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return '?';
    // Keeps the payload bits of the lead byte: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For C3 A9
    // this gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so it is read afresh by the next
        // call: E9 followed by 'A' gives '?' and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Treats a disabled component like a missing one, so callers need a single null check.
template <class T>
T* LiveComponent(const Object& o) {
    T* c = o.GetComponent<T>();
    return c && c->Enabled() ? c : nullptr;
}

Color Tint(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

// An outline is four copies of the shape, one towards each diagonal: a step of (2, 1) puts them at
// (2, 1), (2, -1), (-2, 1) and (-2, -1).
const Vec2 OUTLINE_DIRECTIONS[4] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

}  // namespace

// Angles run clockwise from the top, hence sin for x and cos for y. For amount 0.25 theta is 90:
// the points are (0, 1), the corner (1, 1) passed at 45 degrees, and the end (1, 0), so 3 is
// returned. A full circle passes all four corners and gives 6.
int RadialFillPoints(float amount, Vec2 out[6]) {
    amount = Clamp01(amount);
    const float theta = amount * 360.0f;
    int n = 0;
    out[n++] = {0, 1};
    const Vec2 corners[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    // The comparison is strict, so a fill that ends exactly on a corner does not add it here; the
    // end point below supplies it.
    for (int k = 0; k < 4; ++k)
        if (45.0f + 90.0f * static_cast<float>(k) < theta) out[n++] = corners[k];
    const float a = theta * DEG_TO_RAD;
    Vec2 d{std::sin(a), std::cos(a)};
    // Dividing by the larger component pushes the direction from the circle out to the square's
    // edge. It cannot be zero, as the larger of |sin| and |cos| is at least about 0.7.
    const float m = std::max(std::fabs(d.x), std::fabs(d.y));
    out[n++] = d * (1.0f / m);
    return n;
}

UiRenderer::~UiRenderer() { Release(); }

bool UiRenderer::Init() {
    if (!program_.Build("ui", UI_VS, UI_FS)) return false;
    screenU_ = program_.Uniform("uScreen");
    textureU_ = program_.Uniform("uTexture");
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    // The vertex array records the buffer bound at each VertexAttribPointer call, so both must be
    // bound before the attributes are described. The offsets follow the field order of Vertex: 2
    // floats position, 2 floats uv, 4 floats colour.
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(2 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(4 * sizeof(float)));
    gl::BindVertexArray(0);
    // Must come before WarmUp, which draws with the white texture of this cache.
    pictures_.Init();
    WarmUp();
    return true;
}

void UiRenderer::WarmUp() {
    // As the scene renderer does: one tiny frame at start-up, with a texture of each kind the UI
    // draws (plain, mipmapped picture, one-channel glyph atlas), so that the software rasteriser
    // compiles the program's variants now and not in the first frame.
    GLuint fbo = 0, colour = 0;
    gl::GenFramebuffers(1, &fbo);
    gl::GenRenderbuffers(1, &colour);
    gl::BindRenderbuffer(GL_RENDERBUFFER, colour);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // If the small target is not complete the warm-up is skipped and start-up goes on; only the
    // first real frame may be slower.
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        const unsigned char texels[4 * 4 * 4] = {};
        GlTexture picture = CreateRgbaTexture(texels, 4, 4, true);
        GlTexture glyphs = CreateCoverageTexture(texels, 4, 4);
        BeginDraw(8, 8);
        // Each change of texture flushes the quad before it, so this makes three separate draws,
        // the last one through the Flush below.
        for (unsigned texture : {pictures_.White().id, picture.id, glyphs.id}) {
            SetTexture(texture);
            EmitQuad({0, 0, 8, 8}, 0, 0, 1, 1, {1, 1, 1, 0.5f});
        }
        Flush();
        // Waits until the draws have really been carried out, so that their cost falls here.
        gl::Finish();
        gl::Disable(GL_BLEND);
        gl::BindVertexArray(0);
        gl::DeleteTextures(1, &picture.id);
        gl::DeleteTextures(1, &glyphs.id);
        // The deleted names may be given out again by GL, so the current texture must not keep one
        // of them.
        texture_ = 0;
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::DeleteFramebuffers(1, &fbo);
    gl::DeleteRenderbuffers(1, &colour);
}

void UiRenderer::Release() {
    pictures_.Release();
    fonts_.Release();
    program_.Release();
    // The function pointer is null when GL was never loaded, and the destructor runs in that case
    // too. Zeroing the names below makes a second call harmless.
    if (gl::DeleteBuffers) {
        if (vbo_) gl::DeleteBuffers(1, &vbo_);
        if (vao_) gl::DeleteVertexArrays(1, &vao_);
    }
    vbo_ = vao_ = 0;
    vboCapacity_ = 0;
}

void UiRenderer::Draw(const std::vector<Object*>& canvases, int width, int height) {
    if (!program_.Valid() || canvases.empty() || width <= 0 || height <= 0) return;
    // Insertion sort: stable, allocation-free, and the list holds a handful of canvases.
    sorted_.clear();
    for (Object* c : canvases) {
        Canvas* canvas = LiveComponent<Canvas>(*c);
        if (!canvas) continue;
        sorted_.push_back(c);
        for (size_t i = sorted_.size() - 1; i > 0; --i) {
            if (sorted_[i - 1]->GetComponent<Canvas>()->sortOrder <= canvas->sortOrder) break;
            std::swap(sorted_[i - 1], sorted_[i]);
        }
    }
    // Has to follow the sort and precede all widgets, as it empties the vertex list and binds the
    // buffer that Flush writes to.
    BeginDraw(width, height);
    // The canvas's scale factor is the starting pixel scale; DrawWidget multiplies it by each
    // child's own scale on the way down.
    for (Object* c : sorted_) DrawWidget(*c, c->GetComponent<Canvas>()->ScaleFactor());
    Flush();
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(0);
}

void UiRenderer::BeginDraw(int width, int height) {
    gl::Viewport(0, 0, width, height);
    // The UI is painted back to front by call order alone, so depth left in the target by the 3D
    // view must not reject it. With culling off, the winding of the triangles does not matter.
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    // Alpha uses GL_ONE for the source so that an opaque target stays opaque: 0.5 drawn over 1
    // gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    gl::Uniform2f(screenU_, static_cast<float>(width), static_cast<float>(height));
    gl::Uniform1i(textureU_, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    texture_ = 0;
    vertices_.clear();
}

// Draws a widget before its children, so children lie on top. An inactive or dying object hides
// its whole subtree, but one that merely lacks an enabled RectTransform draws nothing itself and
// still passes control to its children.
void UiRenderer::DrawWidget(Object& o, float pixelScale) {
    if (!o.ActiveInHierarchy() || o.IsDestroyPending()) return;
    if (const RectTransform* rt = LiveComponent<RectTransform>(o)) {
        const Rect r = rt->ScreenRect();
        const Outline* outline = LiveComponent<Outline>(o);
        Vec2 outlineStep{};
        if (outline) outlineStep = outline->effectDistance * pixelScale;
        if (const Image* image = LiveComponent<Image>(o)) {
            // The outline copies go first so that the shape itself covers their middle.
            if (outline)
                for (Vec2 d : OUTLINE_DIRECTIONS)
                    DrawImage(*image, r, pixelScale, {outlineStep.x * d.x, outlineStep.y * d.y}, &outline->effectColor);
            DrawImage(*image, r, pixelScale, {}, nullptr);
        }
        if (const RawImage* raw = LiveComponent<RawImage>(o)) {
            int w = 0, h = 0;
            const unsigned name = raw->texture.id ? TextureRegistry::GlName(raw->texture, &w, &h) : 0;
            // A video texture that has no frame yet shows the preview picture, or nothing rather
            // than a blank box.
            if (name) {
                SetTexture(name);
                EmitQuad(r, 0, 0, 1, 1, raw->color);
            } else if (!raw->picture.Empty()) {
                SetTexture(pictures_.Find(raw->Handle(), raw->picture.path).id);
                EmitQuad(r, 0, 0, 1, 1, raw->color);
            } else if (raw->texture.id == 0) {
                SetTexture(pictures_.White().id);
                EmitQuad(r, 0, 0, 1, 1, raw->color);
            }
        }
        if (const Text* text = LiveComponent<Text>(o); text && !text->text.empty()) {
            if (outline)
                for (Vec2 d : OUTLINE_DIRECTIONS)
                    DrawText(*text, r, pixelScale, {outlineStep.x * d.x, outlineStep.y * d.y}, &outline->effectColor);
            DrawText(*text, r, pixelScale, {}, nullptr);
        }
    }
    for (Object* child : o.Children())
        if (child) DrawWidget(*child, pixelScale * std::fabs(child->LocalScale().y));
}

void UiRenderer::DrawImage(const Image& image, Rect r, float /*pixelScale*/, Vec2 offset, const Color* outlineColor) {
    const GlTexture& tex = pictures_.Find(image.Handle(), image.picture.path);
    // The outline takes on the image's alpha as well, so it fades together with the image.
    const Color color = outlineColor ? Tint(*outlineColor, image.color.a) : image.color;
    if (color.a <= 0) return;
    // Fits the picture inside the rectangle and centres it. A 100x100 picture in a 200x100
    // rectangle has aspect 1 against 2, so the width becomes 100 and x moves by 50. The white
    // texture has no shape to preserve and fills the rectangle.
    if (image.preserveAspect && tex.id != pictures_.White().id && tex.width > 0 && tex.height > 0 && r.height > 0) {
        const float texAspect = static_cast<float>(tex.width) / static_cast<float>(tex.height);
        const float rectAspect = r.width / r.height;
        if (rectAspect > texAspect) {
            const float w = r.height * texAspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            const float h = r.width / texAspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    r.x += offset.x;
    r.y += offset.y;
    SetTexture(tex.id);
    if (!image.filled) {
        EmitQuad(r, 0, 0, 1, 1, color);
        return;
    }
    const float amount = Clamp01(image.fillAmount);
    if (amount <= 0) return;
    switch (image.fillMethod) {
        case FillMethod::Horizontal: EmitQuad({r.x, r.y, r.width * amount, r.height}, 0, 0, amount, 1, color); break;
        case FillMethod::Vertical:  // from the bottom up; v runs top-down
            // With amount 0.25 the quad is the lowest quarter of the rectangle and shows v from
            // 0.75 at its top to 1 at its bottom.
            EmitQuad({r.x, r.y, r.width, r.height * amount}, 0, 1 - amount, 1, 1, color);
            break;
        case FillMethod::Radial360: {
            Vec2 pts[6];
            const int n = RadialFillPoints(amount, pts);
            const Vec2 half{r.width * 0.5f, r.height * 0.5f};
            const Vec2 centre{r.x + half.x, r.y + half.y};
            // The fan is computed on the [-1, 1] square and stretched to the rectangle. The uv
            // mapping flips y, so the top point (0, 1) reads (0.5, 0) in the texture.
            auto pos = [&](Vec2 p) { return Vec2{centre.x + p.x * half.x, centre.y + p.y * half.y}; };
            auto uv = [](Vec2 p) { return Vec2{(p.x + 1) * 0.5f, (1 - p.y) * 0.5f}; };
            for (int i = 0; i + 1 < n; ++i)
                EmitTriangle(centre, pos(pts[i]), pos(pts[i + 1]), {0.5f, 0.5f}, uv(pts[i]), uv(pts[i + 1]), color);
            break;
        }
    }
}

// Splits the text into lines_ in one pass, remembering the last space as the place to break. With
// advances of 10 and maxWidth 40, "aa bb" overflows at the second b: bytes 0 to 2 become a line of
// width 20, and the next one starts at byte 3. At least one line is always produced, which
// DrawText relies on when it subtracts one from the count.
void UiRenderer::LayoutText(std::string_view s, const FontAtlas& atlas, float scale, float maxWidth) {
    lines_.clear();
    size_t lineBegin = 0, i = 0;
    size_t lastSpace = std::string_view::npos;
    float width = 0, widthAtSpace = 0;
    while (i < s.size()) {
        const size_t at = i;
        const uint32_t cp = NextCodepoint(s, i);
        if (cp == '\n') {
            lines_.push_back({lineBegin, at, width});
            lineBegin = i;
            width = 0;
            lastSpace = std::string_view::npos;
            continue;
        }
        const float advance = atlas.Glyph(cp).xadvance * scale;
        // A space never triggers a wrap, and the width before it is kept so that the space does
        // not count in a line that ends there.
        if (cp == ' ') {
            lastSpace = at;
            widthAtSpace = width;
        } else if (width + advance > maxWidth && lastSpace != std::string_view::npos && maxWidth > 0) {
            // Wrap at the last space; words longer than the rectangle overflow it.
            lines_.push_back({lineBegin, lastSpace, widthAtSpace});
            lineBegin = lastSpace + 1;
            // Leaves the width of the characters already read after the space: in the example 40 -
            // (20 + 10) = 10.
            width -= widthAtSpace + atlas.Glyph(' ').xadvance * scale;
            lastSpace = std::string_view::npos;
        }
        width += advance;
    }
    lines_.push_back({lineBegin, s.size(), width});
}

void UiRenderer::DrawText(const Text& text, Rect r, float pixelScale, Vec2 offset, const Color* outlineColor) {
    const float pixelSize = text.fontSize * pixelScale;
    if (pixelSize < 1) return;
    const FontAtlas* atlas = fonts_.Find(text.Handle(), text.font.path, pixelSize);
    if (!atlas) return;
    const Color color = outlineColor ? Tint(*outlineColor, text.color.a) : text.color;
    if (color.a <= 0) return;
    // The atlas may be baked at another size than the one wanted, so its metrics are multiplied by
    // this factor.
    const float s = pixelSize / atlas->bakedSize;
    const std::string_view str = text.text;
    LayoutText(str, *atlas, s, r.width);
    const float ascent = atlas->ascent * s, descent = atlas->descent * s;
    const float lineHeight = (atlas->ascent - atlas->descent + atlas->lineGap) * s;
    // The last line adds no gap below it. With ascent 8, descent -2 and gap 1 a line is 11 high
    // and two lines take 11 + 8 + 2 = 21.
    const float blockHeight = lineHeight * static_cast<float>(lines_.size() - 1) + ascent - descent;
    const int align = static_cast<int>(text.alignment);
    const int row = align / 3, column = align % 3;  // row 0 upper, 1 middle, 2 lower; column 0 left
    const float top = r.y + r.height;
    // The middle row centres the block: a height of 41 and a block of 21 put the top at r.y + 31,
    // with 10 left above and below.
    float blockTop = row == 0 ? top : row == 1 ? r.y + (r.height + blockHeight) * 0.5f : r.y + blockHeight;
    SetTexture(atlas->texture.id);
    const float invW = 1.0f / static_cast<float>(atlas->texture.width);
    const float invH = 1.0f / static_cast<float>(atlas->texture.height);
    for (size_t li = 0; li < lines_.size(); ++li) {
        const Line& line = lines_[li];
        float pen = column == 0 ? r.x : column == 1 ? r.x + (r.width - line.width) * 0.5f : r.x + r.width - line.width;
        // Rounds before adding the offset, so glyphs start on whole pixels and each outline copy
        // keeps its exact distance from the text.
        pen = std::round(pen) + offset.x;
        const float baseline = std::round(blockTop - ascent - lineHeight * static_cast<float>(li)) + offset.y;
        size_t i = line.begin;
        while (i < line.end) {
            const stbtt_packedchar& g = atlas->Glyph(NextCodepoint(str, i));
            // Glyphs without pixels, such as a space, emit nothing but still move the pen.
            if (g.x1 > g.x0) {
                // Glyph offsets run downwards from the baseline, so yoff2, the lower edge, is
                // subtracted to get the bottom of the quad.
                const Rect q{pen + g.xoff * s, baseline - g.yoff2 * s, (g.xoff2 - g.xoff) * s, (g.yoff2 - g.yoff) * s};
                EmitQuad(q, g.x0 * invW, g.y0 * invH, g.x1 * invW, g.y1 * invH, color);
            }
            pen += g.xadvance * s;
        }
    }
}

void UiRenderer::EmitQuad(Rect r, float u0, float v0, float u1, float v1, Color c) {
    // v0 is the top row of the texture, v1 the bottom.
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    vertices_.push_back({x0, y0, u0, v1, c.r, c.g, c.b, c.a});
    vertices_.push_back({x1, y0, u1, v1, c.r, c.g, c.b, c.a});
    vertices_.push_back({x1, y1, u1, v0, c.r, c.g, c.b, c.a});
    vertices_.push_back({x0, y0, u0, v1, c.r, c.g, c.b, c.a});
    vertices_.push_back({x1, y1, u1, v0, c.r, c.g, c.b, c.a});
    vertices_.push_back({x0, y1, u0, v0, c.r, c.g, c.b, c.a});
}

void UiRenderer::EmitTriangle(Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, Color k) {
    vertices_.push_back({a.x, a.y, ua.x, ua.y, k.r, k.g, k.b, k.a});
    vertices_.push_back({b.x, b.y, ub.x, ub.y, k.r, k.g, k.b, k.a});
    vertices_.push_back({c.x, c.y, uc.x, uc.y, k.r, k.g, k.b, k.a});
}

void UiRenderer::SetTexture(unsigned texture) {
    if (texture == texture_) return;
    // The gathered vertices belong to the old texture and must be drawn before it is replaced.
    Flush();
    texture_ = texture;
}

void UiRenderer::Flush() {
    if (vertices_.empty()) return;
    // Orphaning the store each run lets the driver keep the previous run's data for the draw in
    // flight instead of waiting for it.
    vboCapacity_ = std::max(vertices_.size(), vboCapacity_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_ * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());
    // Binding just before the draw makes the run independent of whatever was bound while its
    // vertices were gathered. Zero means no texture was chosen and falls back to white.
    gl::BindTexture(GL_TEXTURE_2D, texture_ ? texture_ : pictures_.White().id);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    vertices_.clear();
}

}  // namespace kovra
