/*
 * Checks that the UI renderer puts widgets, fills, pictures, text, outlines and slider parts on
 * the right pixels. The fixture gives each test a fresh canvas and a black camera; a drawing test
 * hangs widgets on that canvas, calls Step and then RenderFrame, and reads the frame back through
 * At. RectOf gives a widget's rectangle in the same pixel coordinates, with y counted upwards from
 * the bottom, and the counting helpers compare colours inside and outside it. After a change to
 * the widgets or the window, the tests repeat Step and RenderFrame before they look at pixels
 * again.
 */
#include <stb/stb_image_write.h>

#include "RenderFixture.h"
#include "backends/sdl_gl/TextureRegistry.h"
#include "backends/sdl_gl/UiRenderer.h"

namespace kovra::test {
namespace {

// A 320 x 180 frame; the canvas's reference is 1280 x 720, so one reference unit is 0.25 px.
class UiDraw : public RenderFixture {
protected:
    int FrameWidth() const override { return 320; }
    int FrameHeight() const override { return 180; }
    // Content lies in the test's own data folder, so a picture that a test writes there can be
    // named by its path relative to this root.
    std::string ContentRoot() const override { return (dataFolder / "content").string(); }

    void SetUp() override {
        RenderFixture::SetUp();
        // GoogleTest's fatal asserts and skips return only from the function they stand in, so the
        // base SetUp cannot end this one; without a window there is nothing to build on.
        if (!window) return;
        canvas = CreateObject("canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        // A camera whose sky is dark, so that the widgets' colours stand out.
        CreateObject("camera")->AddComponent<Camera>()->background = {0, 0, 0, 1};
    }
    Image* ImageOf(Object* o, Color c) {
        auto* img = o->AddComponent<Image>();
        img->color = c;
        return img;
    }
    static Rect RectOf(Object* o) { return o->GetComponent<RectTransform>()->ScreenRect(); }
    // Pixels of the rectangle (shrunk by `inset` pixels) that pass `test`, and its pixel count.
    std::pair<int, int> CountIn(Rect r, bool (*test)(Rgb), float inset = 1) const {
        // The inset keeps edge pixels, which may be covered only in part, out of the count. For
        // the rectangle {265, 150, 50, 25} and an inset of 1, x runs from 266 to 313 and y from
        // 151 to 173: 48 x 23 = 1104 pixels.
        int hits = 0, all = 0;
        for (int y = static_cast<int>(r.y + inset); y < static_cast<int>(r.y + r.height - inset); ++y)
            for (int x = static_cast<int>(r.x + inset); x < static_cast<int>(r.x + r.width - inset); ++x) {
                // Pixels off the frame are left out of both counts, so a rectangle wholly outside
                // gives {0, 0}. A caller that compares hits with all must also check that all is
                // above zero.
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                hits += test(At(x, y));
                ++all;
            }
        return {hits, all};
    }
    int CountAll(bool (*test)(Rgb)) const { return CountIn({0, 0, float(width), float(height)}, test, 0).first; }
    // Pixels passing `test` outside the rectangle grown by `margin` pixels.
    int CountOutside(Rect r, bool (*test)(Rgb), float margin = 1) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inside =
                    x >= r.x - margin && x < r.x + r.width + margin && y >= r.y - margin && y < r.y + r.height + margin;
                if (!inside) n += test(At(x, y));
            }
        return n;
    }
    // Null until SetUp has found a window; parent of most widgets in these tests.
    Object* canvas = nullptr;
};

// Where the two anchors differ on an axis, the size is added to the stretch between them: the
// bottom strip has width 0 and still spans all 320 pixels.
struct AnchorCase {
    const char* name;
    Vec2 aMin, aMax, pivot, pos, size;
    // Expected rectangle at 320 x 180 (one reference unit = 0.25 px).
    Rect small;
};

TEST_F(UiDraw, WidgetsAreAnchoredAndScaledAtTwoWindowSizes) {
    // The corner case worked through: the right edge is (1280 - 20) * 0.25 = 315 and the width 200
    // * 0.25 = 50, so x = 315 - 50 = 265; the top is 180 - 5 = 175, so y = 175 - 25 = 150.
    const AnchorCase cases[] = {
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 100}, {265, 150, 50, 25}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80}, {0, 0, 320, 20}},
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {160, 160}, {140, 70, 40, 40}},
    };
    std::vector<Object*> widgets;
    for (const AnchorCase& c : cases) {
        widgets.push_back(CreateWidget(canvas, c.aMin, c.aMax, c.pivot, c.pos, c.size));
        ImageOf(widgets.back(), {0, 1, 0, 1});
    }
    for (int size = 0; size < 2; ++size) {
        // At 320 x 180 both axes are a quarter of the reference; here they differ, 640 / 1280 =
        // 0.5 against 240 / 720 = 1/3. The fixed numbers in the table hold for the first size
        // only, so at this one the pixels are compared with ScreenRect alone.
        if (size == 1) window->Resize(640, 240);  // wider and relatively less tall
        Step();
        RenderFrame();
        ASSERT_EQ(width, size == 0 ? 320 : 640);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + (size == 0 ? " at 320x180" : " at 640x240"));
            const Rect r = RectOf(widgets[i]);
            if (size == 0) {
                EXPECT_NEAR(r.x, cases[i].small.x, 0.01f);
                EXPECT_NEAR(r.y, cases[i].small.y, 0.01f);
                EXPECT_NEAR(r.width, cases[i].small.width, 0.01f);
                EXPECT_NEAR(r.height, cases[i].small.height, 0.01f);
            }
            auto [hits, all] = CountIn(r, IsGreen);
            // Without this, a rectangle that lies off the frame would pass the next check as 0 ==
            // 0.
            EXPECT_GT(all, 0);
            EXPECT_EQ(hits, all);
        }
        // Each widget is green and lies outside the others' rectangles, so CountOutside, which
        // takes one rectangle, cannot serve here: a pixel counts as stray only if it is outside
        // all of them, each grown by one pixel.
        int outside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool in = false;
                for (Object* w : widgets) {
                    const Rect r = RectOf(w);
                    in |= x >= r.x - 1 && x < r.x + r.width + 1 && y >= r.y - 1 && y < r.y + r.height + 1;
                }
                outside += !in && IsGreen(At(x, y));
            }
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(UiDraw, DrawOrderFollowsHierarchyAndCanvasSortOrder) {
    // Equal pivots and zero sizes make each rectangle exactly its anchor span: this one fills the
    // frame, the green one covers x 80 to 240 and y 45 to 135, the blue one x 144 to 176 and y 81
    // to 99. The three points checked below thus lie under one, two and three layers.
    Object* under = CreateWidget(canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    ImageOf(under, {1, 0, 0, 1});
    Object* over = CreateWidget(canvas, {0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {}, {});
    ImageOf(over, {0, 1, 0, 1});
    // A second canvas created first but sorted above: its blue square covers the middle.
    Object* top = CreateObject("top canvas");
    top->AddComponent<RectTransform>();
    top->AddComponent<Canvas>()->sortOrder = 5;
    canvas->GetComponent<Canvas>()->sortOrder = 1;
    ImageOf(CreateWidget(top, {0.45f, 0.45f}, {0.55f, 0.55f}, {0.5f, 0.5f}, {}, {}), {0, 0, 1, 1});
    Step();
    RenderFrame();
    EXPECT_TRUE(IsRed(At(10, 10)));
    EXPECT_TRUE(IsGreen(At(100, 60)));
    EXPECT_TRUE(IsBlue(At(160, 90)));

    // The other canvas keeps sort order 1, so 0 puts this one beneath it, and the green square,
    // which covers the same middle, must win.
    top->GetComponent<Canvas>()->sortOrder = 0;  // now below: the green square hides it
    Step();
    RenderFrame();
    EXPECT_TRUE(IsGreen(At(160, 90)));
}

TEST_F(UiDraw, ACanvasWithoutARectStillDrawsItsWidgets) {
    // This canvas object gets no RectTransform. Its full-size child must still span the frame,
    // which puts the blue grandchild on the left half, x 0 to 160; the points at x 40 and 280 lie
    // on either side of that edge.
    Object* bare = CreateObject("bare canvas");
    bare->AddComponent<Canvas>();
    ImageOf(
        CreateWidget(CreateWidget(bare, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}), {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {}, {}),
        {0, 0, 1, 1});
    Step();
    RenderFrame();
    EXPECT_TRUE(IsBlue(At(40, 90)));
    EXPECT_FALSE(IsBlue(At(280, 90)));
}

struct FillCase {
    const char* name;
    FillMethod method;
    float amount;
    Vec2 filled[2];  // points (fractions of the rectangle) that must be coloured
    Vec2 empty[2];   // and that must not
};

TEST_F(UiDraw, FilledImagesDrawTheirFraction) {
    // Horizontal fill grows from the left, vertical from the bottom, radial clockwise from the
    // top. An amount of 0.8 covers 288 degrees and leaves the last 72 before the top empty: the
    // point (0.1, 0.7) is (-0.4, 0.2) from the centre, about 297 degrees round, so it must stay
    // uncoloured.
    const FillCase cases[] = {
        {"horizontal half", FillMethod::Horizontal, 0.5f, {{0.1f, 0.5f}, {0.45f, 0.9f}}, {{0.55f, 0.5f}, {0.9f, 0.1f}}},
        {"vertical quarter", FillMethod::Vertical, 0.25f, {{0.5f, 0.1f}, {0.9f, 0.2f}}, {{0.5f, 0.3f}, {0.1f, 0.9f}}},
        {"radial quarter",
         FillMethod::Radial360,
         0.25f,
         {{0.75f, 0.75f}, {0.6f, 0.9f}},
         {{0.25f, 0.75f}, {0.75f, 0.25f}}},
        {"radial most", FillMethod::Radial360, 0.8f, {{0.25f, 0.25f}, {0.75f, 0.25f}}, {{0.3f, 0.9f}, {0.1f, 0.7f}}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        Object* w = CreateWidget(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {480, 480});
        Image* img = ImageOf(w, {0, 1, 0, 1});
        img->filled = true;
        img->fillMethod = c.method;
        img->SetFillAmount(c.amount);
        Step();
        RenderFrame();
        const Rect r = RectOf(w);
        // Turns a fraction of the rectangle into a pixel. The widget is 480 * 0.25 = 120 pixels
        // square with its corner at (100, 30), so (0.1, 0.5) reads pixel (112, 90).
        auto at = [&](Vec2 f) {
            return At(static_cast<int>(r.x + f.x * r.width), static_cast<int>(r.y + f.y * r.height));
        };
        for (Vec2 f : c.filled) EXPECT_TRUE(IsGreen(at(f))) << f.x << "," << f.y;
        for (Vec2 f : c.empty) EXPECT_FALSE(IsGreen(at(f))) << f.x << "," << f.y;
        // The cases share one place and one colour, so a widget left over from the case before
        // would colour points that must be empty.
        Destroy(w);
        Step();
    }
}

TEST_F(UiDraw, RadialFillPointsRunClockwiseFromTheTop) {
    // Six is the most a full turn needs: the top, four corners, and the top again. Coordinates run
    // from -1 to 1 with y up. The count is asserted first, so that no point beyond those written
    // is read.
    Vec2 pts[6];
    ASSERT_EQ(RadialFillPoints(0.125f, pts), 2);
    EXPECT_NEAR(pts[1].x, 1, 1e-5f);  // 45 degrees: the top-right corner
    EXPECT_NEAR(pts[1].y, 1, 1e-5f);
    // Half a turn is 180 degrees and passes the corners at 45 and 135, which gives two points
    // between the start and the end.
    ASSERT_EQ(RadialFillPoints(0.5f, pts), 4);  // top, two right corners, bottom middle
    EXPECT_NEAR(pts[3].x, 0, 1e-5f);
    EXPECT_NEAR(pts[3].y, -1, 1e-5f);
    ASSERT_EQ(RadialFillPoints(1.0f, pts), 6);  // closes where it started
    EXPECT_NEAR(pts[5].x, 0, 1e-5f);
    EXPECT_NEAR(pts[5].y, 1, 1e-5f);
}

TEST_F(UiDraw, PicturesAndRawImagesKeepTheirTopRowUp) {
    // A 2 x 2 picture: top row red, bottom row blue.
    const uint8_t pic[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::filesystem::create_directories(dataFolder / "content" / "pictures");
    // The stride of 8 is two pixels of four bytes. PNG stores the top row first, whereas the frame
    // is read from the bottom up, so a missing or doubled flip shows as swapped colours.
    ASSERT_TRUE(stbi_write_png((dataFolder / "content/pictures/split.png").string().c_str(), 2, 2, 4, pic, 8));
    Object* picture = CreateWidget(canvas, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {40, 0}, {400, 400});
    ImageOf(picture, {1, 1, 1, 1})->picture.path = "pictures/split.png";
    Object* raw = CreateWidget(canvas, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-40, 0}, {400, 400});
    auto* rawImage = raw->AddComponent<RawImage>();
    rawImage->texture = TextureRegistry::Create();
    Step();
    RenderFrame();
    const Rect rr = RectOf(raw);
    // No frame uploaded yet: nothing drawn, not a white box.
    EXPECT_EQ(CountIn(rr, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }).first, 0);

    ASSERT_TRUE(TextureRegistry::Upload(rawImage->texture, pic, 2, 2));
    Step();
    RenderFrame();
    for (Object* o : {picture, raw}) {
        const Rect r = RectOf(o);
        // At 0.9 and 0.1 of the height the samples stay well away from the middle, where the two
        // rows may blend.
        EXPECT_TRUE(IsRed(At(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height * 0.9f))));
        EXPECT_TRUE(IsBlue(At(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height * 0.1f))));
    }

    ImageOf(CreateWidget(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100}), {0, 1, 0, 1})
        ->picture.path = "pictures/missing.png";
    Step();
    RenderFrame();
    // The second frame matters: a renderer that tried and reported the missing picture on every
    // draw would log it twice.
    RenderFrame();
    EXPECT_EQ(LogCount("pictures/missing.png"), 1u);
    EXPECT_TRUE(IsGreen(At(160, 90)));  // a plain rectangle of its colour
}

struct AlignCase {
    TextAlign align;
    int column, row;  // expected third of the rectangle holding the ink: 0 left/bottom .. 2 right/top
};

TEST_F(UiDraw, TextIsDrawnInsideItsRectangleByAlignment) {
    const AlignCase cases[] = {
        {TextAlign::UpperLeft, 0, 2},
        {TextAlign::MiddleCenter, 1, 1},
        {TextAlign::LowerRight, 2, 0},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Object* w = CreateWidget(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {1000, 600});
        auto* text = w->AddComponent<Text>();
        text->text = "Hi";
        text->fontSize = 100;
        text->color = {1, 0, 0, 1};
        text->alignment = c.align;
        Step();
        RenderFrame();
        const Rect r = RectOf(w);
        // Must hold before the thirds below mean anything: the casts truncate towards zero, so ink
        // slightly left of or below the rectangle would still count as third 0.
        EXPECT_EQ(CountOutside(r, IsRed, 2), 0);
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (IsRed(At(x, y))) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        // Guards the division by n and rejects a frame with only a few stray red pixels.
        ASSERT_GT(n, 20);
        // The average position of the ink picks the third. The rectangle is 250 pixels wide from x
        // = 35, so an average x of 160 gives (160 - 35) / 250 * 3 = 1.5, which truncates to column
        // 1.
        const int column = static_cast<int>((sx / n - r.x) / r.width * 3);
        const int row = static_cast<int>((sy / n - r.y) / r.height * 3);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
        Destroy(w);
        Step();
    }
}

TEST_F(UiDraw, LongTextWrapsAtSpacesInsideItsWidth) {
    Object* w = CreateWidget(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {500, 600});
    auto* text = w->AddComponent<Text>();
    text->text = "one two three four five six";
    text->fontSize = 60;
    text->color = {1, 0, 0, 1};
    Step();
    RenderFrame();
    // The widget is 500 * 0.25 = 125 pixels wide; a line running on past its edge would leave red
    // outside. The next check keeps an empty frame from passing.
    EXPECT_EQ(CountOutside(RectOf(w), IsRed, 2), 0);
    EXPECT_GT(CountAll(IsRed), 50);
}

TEST_F(UiDraw, OutlineDrawsTheEffectColourAroundAnImage) {
    Object* w = CreateWidget(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 200});
    ImageOf(w, {0, 1, 0, 1});
    auto* outline = w->AddComponent<Outline>();
    outline->effectColor = {1, 0, 0, 1};
    outline->effectDistance = {16, -16};  // 4 px at this size
    Step();
    RenderFrame();
    const Rect r = RectOf(w);
    EXPECT_TRUE(IsGreen(At(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2))));
    // The image covers x 135 to 185 and y 65 to 115. The points 2 pixels beyond its left side and
    // its top-right corner lie within the 4 pixel outline, so the effect must reach both ways on
    // each axis, whatever the signs of the distance.
    EXPECT_TRUE(IsRed(At(static_cast<int>(r.x - 2), static_cast<int>(r.y + r.height / 2))));
    EXPECT_TRUE(IsRed(At(static_cast<int>(r.x + r.width + 2), static_cast<int>(r.y + r.height + 2))));
    // The 4 pixels of the outline plus one for its edge.
    EXPECT_EQ(CountOutside(r, IsRed, 5), 0);

    outline->SetEnabled(false);
    Step();
    RenderFrame();
    EXPECT_EQ(CountAll(IsRed), 0);
}

TEST_F(UiDraw, SliderPartsFollowTheValue) {
    Object* sliderObject = CreateWidget(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {800, 80});
    auto* slider = sliderObject->AddComponent<Slider>();
    // Both parts start out wrong for a value of 0.5: the fill spans the whole slider and the
    // handle sits at its left end. The checks can pass only if the slider moves them.
    Object* fill = CreateWidget(sliderObject, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    ImageOf(fill, {0, 1, 0, 1});
    Object* handle = CreateWidget(sliderObject, {0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {40, 0});
    ImageOf(handle, {0, 0, 1, 1});
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->SetValue(0.5f);
    Step();
    RenderFrame();
    const Rect r = RectOf(sliderObject);
    const int y = static_cast<int>(r.y + r.height / 2);
    // The slider covers x 60 to 260. At 0.5 the fill must colour x = 110 and leave x = 210 alone,
    // while the handle, 10 pixels wide, is centred on x = 160.
    EXPECT_TRUE(IsGreen(At(static_cast<int>(r.x + r.width * 0.25f), y)));
    EXPECT_TRUE(IsBlue(At(static_cast<int>(r.x + r.width * 0.5f), y)));
    EXPECT_FALSE(IsGreen(At(static_cast<int>(r.x + r.width * 0.75f), y)));
}

}  // namespace
}  // namespace kovra::test
