// Draws the UI widget model over the 3D view: canvases by sortOrder (stable, so equal orders keep
// hierarchy order), widgets of a canvas depth first in hierarchy order, each at the rectangle
// RectTransform::ScreenRect() gives. Images (plain, picture, filled horizontally, vertically or
// radially, aspect-preserving), raw images from the TextureRegistry, text through baked glyph
// atlases, and outlines behind images and text. Slider parts are ordinary child widgets.
// One batched, textured triangle list per texture run. Main thread (GL context).
#pragma once

#include <string_view>
#include <vector>

#include "backends/sdl_gl/FontCache.h"
#include "backends/sdl_gl/GlProgram.h"
#include "backends/sdl_gl/PictureCache.h"
#include "platform/math.h"

namespace kovra {

class Object;
class Text;
class Image;

// Points of a radial fill on the unit square [-1, 1]^2: the centre is implied; the fan starts
// at the top middle and runs clockwise through the corners it passes to the fill's end. Writes
// at most 6 points and returns how many. Exposed for tests.
int RadialFillPoints(float amount, Vec2 out[6]);

class UiRenderer {
public:
    UiRenderer() = default;
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;
    ~UiRenderer();
    bool Init();
    void Release();
    // Draws the canvases (objects carrying a root Canvas, in hierarchy order) onto the bound
    // framebuffer of `width` x `height` pixels.
    void Draw(const std::vector<Object*>& canvases, int width, int height);

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    struct Line {
        size_t begin, end;  // byte range in the text
        float width;
    };
    void DrawWidget(Object& object, float pixelScale);
    void DrawImage(const Image& image, Rect r, float pixelScale, Vec2 outlineOffset, const Color* outlineColor);
    void DrawText(const Text& text, Rect r, float pixelScale, Vec2 offset, const Color* outlineColor);
    void LayoutText(std::string_view s, const FontAtlas& atlas, float scale, float maxWidth);
    void EmitQuad(Rect r, float u0, float v0, float u1, float v1, Color c);
    void EmitTriangle(Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, Color col);
    void SetTexture(unsigned texture);
    void Flush();
    void WarmUp();
    void BeginDraw(int width, int height);  // the GL state, program and buffers of a UI pass

    GlProgram program_;
    int screenU_ = -1, textureU_ = -1;
    unsigned vao_ = 0, vbo_ = 0;
    size_t vboCapacity_ = 0;  // vertices
    unsigned texture_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Line> lines_;
    std::vector<Object*> sorted_;
    PictureCache pictures_;
    FontCache fonts_;
};

}  // namespace kovra
