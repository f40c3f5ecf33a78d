/*
 * Renders small scenes in an offscreen window and judges the pixels. A test builds objects, steps
 * the world, renders, and then either compares the frame with a stored golden image or probes and
 * counts pixels where one colour dominates. Golden images guard the whole look, while the colour
 * probes pin down single rules such as handedness, visibility and shadow direction. The pixel
 * helpers work on the frame last read back by the fixture, so a scene change shows only after
 * another render.
 */
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include <stb/stb_image.h>

#include "RenderFixture.h"
#include "backends/sdl_gl/PngFile.h"

namespace kovra::test {
namespace {

// Red, green or blue dominates the pixel clearly (lit or shaded).
bool RedDominant(Rgb c) { return c.r > c.g + 50 && c.r > c.b + 50; }
// The margin must hold against both other channels, so grey and white fail at any brightness and
// shading does not matter much: (20, 20, 90) passes, (150, 20, 190) does not.
bool BlueDominant(Rgb c) { return c.b > c.r + 50 && c.b > c.g + 50; }

class SceneRender : public RenderFixture {
protected:
    // The mesh file test writes its files below this folder, and objects name them relative to it.
    std::string ContentRoot() const override { return (dataFolder / "content").string(); }
    // The box, sphere and plane primitives are one unit wide, so for them the scale is also the
    // size in world units. The material keeps its default unless the caller sets one.
    Object* Mesh(const std::string& name, const std::string& mesh, Vec3 pos, Vec3 scale, Color color, Vec3 euler = {}) {
        Object* o = CreateObject(name);
        o->SetLocalPosition(pos);
        o->SetLocalRotation(Quat::Euler(euler));
        o->SetLocalScale(scale);
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = mesh;
        mr->color = color;
        return o;
    }
    Camera* MakeCamera(Vec3 pos, Vec3 euler) {
        Object* o = CreateObject("camera");
        o->SetLocalPosition(pos);
        o->SetLocalRotation(Quat::Euler(euler));
        return o->AddComponent<Camera>();
    }
    // The shadow test finds this object again by the name "sun", so the name must stay in step
    // with it.
    void MakeLight(Vec3 euler) {
        Object* o = CreateObject("sun");
        o->SetLocalRotation(Quat::Euler(euler));
        o->AddComponent<DirectionalLight>();
    }
    // Compares the rendered frame with tests/data/NAME within a small tolerance; with
    // KOVRA_UPDATE_GOLDEN set, writes the frame there instead.
    void ExpectGolden(const std::string& name) {
        const std::filesystem::path golden = std::filesystem::path(KOVRA_SOURCE_DIR) / "tests/data" / name;
        std::vector<uint8_t> rgb(pixels);
        // Only the presence of the variable counts, not its value. Such a run writes the image and
        // returns without comparing, so it says nothing about whether the picture is right.
        if (std::getenv("KOVRA_UPDATE_GOLDEN")) {
            ASSERT_TRUE(WritePng(golden.string(), rgb.data(), width, height));
            return;
        }
        int gw = 0, gh = 0, comp = 0;
        // The final 3 asks for RGB whatever the file holds, so both buffers have the same layout
        // and one index serves both.
        unsigned char* ref = stbi_load(golden.string().c_str(), &gw, &gh, &comp, 3);
        ASSERT_NE(ref, nullptr) << "missing " << golden << " (KOVRA_UPDATE_GOLDEN=1 writes it)";
        ASSERT_EQ(gw, width);
        ASSERT_EQ(gh, height);
        // A small per-channel tolerance absorbs rasteriser rounding; a handful of edge pixels may
        // differ more. A wrong colour, light, shadow, winding or layout moves far more than that.
        int off = 0, maxDiff = 0;
        for (size_t i = 0; i < rgb.size(); i += 3) {
            int d = 0;
            // A pixel's difference is that of its worst channel: (10, 20, 30) against (12, 20, 41)
            // gives 11, which counts as off.
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(rgb[i + k]) - int(ref[i + k])));
            maxDiff = std::max(maxDiff, d);
            off += d > 8;
        }
        stbi_image_free(ref);
        const std::filesystem::path actual = std::filesystem::temp_directory_path() / ("actual_" + name);
        // One pixel in 200 may be off. At the default 160 by 120 that is 96 pixels; the 97th fails
        // the test and saves the actual frame for comparison.
        if (off > width * height / 200) WritePng(actual.string(), rgb.data(), width, height);
        EXPECT_LE(off, width * height / 200) << name << ": pixels off by more than 8: " << off << ", worst " << maxDiff
                                             << "; actual frame in " << actual;
    }
    // Share of the frame's pixels in the left or right half that pass `test`.
    int Count(bool (*test)(Rgb), bool rightHalf) const {
        // The result is a number of pixels, not a fraction; at 160 by 120 each half holds 9600.
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = rightHalf ? width / 2 : 0; x < (rightHalf ? width : width / 2); ++x) n += test(At(x, y));
        return n;
    }
};

// The small fixed scene of the golden image: ground, three primitives, a cylinder seen through
// a blended box, a light with shadows, particles and a bit of UI.
void BuildGoldenScene() {
    // Much like the fixture's Mesh helper, which this free function cannot call.
    auto mesh = [](const char* name, const char* kind, Vec3 pos, Vec3 scale, Color color, Vec3 euler) {
        Object* o = CreateObject(name);
        o->SetLocalPosition(pos);
        o->SetLocalRotation(Quat::Euler(euler));
        o->SetLocalScale(scale);
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = kind;
        mr->color = color;
    };
    mesh("ground", "plane", {0, 0, 4}, {20, 1, 20}, {0.45f, 0.6f, 0.35f, 1}, {});
    // The heights set things on the ground: this box is 1 tall with its centre at 0.5, and the
    // sphere is 1.2 across with its centre at 0.6.
    mesh("box", "box", {1.3f, 0.5f, 3}, {1, 1, 1}, {0.9f, 0.2f, 0.15f, 1}, {0, 30, 0});
    mesh("sphere", "sphere", {-1.3f, 0.6f, 3.2f}, {1.2f, 1.2f, 1.2f}, {0.2f, 0.35f, 0.9f, 1}, {});
    // Rolled 90 degrees about Z, the capsule lies along X; at half scale it is 1 long and 0.5
    // thick, so it floats 0.25 above the ground.
    mesh("capsule", "capsule", {0, 0.5f, 5}, {0.5f, 0.5f, 0.5f}, {0.95f, 0.85f, 0.2f, 1}, {0, 0, 90});
    mesh("cylinder", "cylinder", {-0.2f, 0.4f, 2}, {0.4f, 0.4f, 0.4f}, {0.6f, 0.3f, 0.7f, 1}, {});
    // The one mesh with alpha below 1, which brings blending over the things behind it into the
    // picture.
    mesh("glass", "box", {0.3f, 0.9f, 1.4f}, {0.6f, 0.6f, 0.1f}, {1, 1, 1, 0.4f}, {});
    Object* cam = CreateObject("camera");
    cam->SetLocalPosition({0, 2.2f, -2});
    cam->SetLocalRotation(Quat::Euler({22, 0, 0}));
    cam->AddComponent<Camera>();
    Object* sun = CreateObject("sun");
    sun->SetLocalRotation(Quat::Euler({50, -35, 0}));
    sun->AddComponent<DirectionalLight>();
    Object* sparks = CreateObject("sparks");
    auto* ps = sparks->AddComponent<ParticleSystem>();
    // Particles sit at fixed points in a row, x from -0.6 to 0.65 in steps of 0.25, so nothing
    // random enters the image.
    for (int i = 0; i < 6; ++i) {
        Particle p;
        p.position = {-0.6f + 0.25f * static_cast<float>(i), 1.6f, 2.5f};
        p.color = {1, 0.6f, 0.1f, 1};
        p.size = 0.2f;
        p.life = 1;
        ps->particles.push_back(p);
    }
    Object* canvas = CreateObject("canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Object* panel = CreateObject("panel", canvas);
    auto* rt = panel->AddComponent<RectTransform>();
    // Anchor and pivot are both the top-left corner and y points up, so (40, -40) puts the panel
    // 40 units in from the left and 40 down from the top.
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {40, -40};
    rt->sizeDelta = {360, 140};
    panel->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    auto* text = CreateObject("label", panel)->AddComponent<Text>();
    auto* trt = text->GetObject().AddComponent<RectTransform>();
    // Anchors at opposite corners with a zero size delta stretch the label over the whole panel.
    trt->anchorMin = {0, 0};
    trt->anchorMax = {1, 1};
    trt->sizeDelta = {0, 0};
    text->text = "Kovra 123";
    text->fontSize = 80;
    Object* dial = CreateObject("dial", canvas);
    auto* drt = dial->AddComponent<RectTransform>();
    drt->anchorMin = drt->anchorMax = {1, 1};
    drt->pivot = {1, 1};
    drt->anchoredPosition = {-40, -40};
    drt->sizeDelta = {140, 140};
    auto* img = dial->AddComponent<Image>();
    img->color = {1, 0.9f, 0.2f, 1};
    img->filled = true;
    img->fillMethod = FillMethod::Radial360;
    // A partial fill of 252 degrees, so a change of start angle or direction alters the picture; a
    // full dial would hide it.
    img->fillAmount = 0.7f;
}

TEST_F(SceneRender, MatchesTheGoldenImage) {
    BuildGoldenScene();
    Step();
    RenderFrame();
    ExpectGolden("render_golden_scene.png");
}

// One small scene per material: a ground plane, a box and a ball all of it, so a change to how
// a material shades shows as a changed picture.
TEST_F(SceneRender, EveryMaterialMatchesItsGoldenImage) {
    struct Case {
        const char* material;
        Color color;
    };
    const Case cases[] = {
        {"grass", {0.35f, 0.62f, 0.3f, 1}},  {"road", {0.3f, 0.3f, 0.32f, 1}},   {"stripes", {0.95f, 0.75f, 0.15f, 1}},
        {"glass", {0.25f, 0.35f, 0.45f, 1}}, {"paint", {0.85f, 0.2f, 0.15f, 1}}, {"metal", {0.75f, 0.76f, 0.8f, 1}},
    };
    // Camera and light are made once and shared by all the materials, so the golden images differ
    // only by material and colour.
    MakeCamera({0, 2.4f, -3.2f}, {28, 0, 0});
    MakeLight({45, -40, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        Object* root = CreateObject(c.material);
        // The tuples deduce const char* for the names, which gives them one common type, as the
        // braced list requires.
        for (auto [mesh, pos, scale] : {std::tuple{"plane", Vec3{0, 0, 2}, Vec3{8, 1, 8}},
                                        std::tuple{"box", Vec3{0.8f, 0.5f, 1.6f}, Vec3{1, 1, 1}},
                                        std::tuple{"sphere", Vec3{-0.9f, 0.6f, 1.2f}, Vec3{1.2f, 1.2f, 1.2f}}}) {
            Object* o = Mesh(std::string(c.material) + mesh, mesh, pos, scale, c.color, {0, 25, 0});
            // The root stays at the origin without rotation, so parenting does not move the
            // meshes; it only lets one Destroy remove them together.
            o->SetParent(root);
            o->GetComponent<MeshRenderer>()->SetMaterial(c.material);
        }
        Step();
        RenderFrame();
        ExpectGolden(std::string("material_") + c.material + ".png");
        // The next case puts its meshes in the same places, so these must be gone before it
        // renders.
        Destroy(root);
        Step();
    }
}

// Left-handed frame: a camera looking along +Z shows +X on the right; turned +90 degrees about
// +Y it looks along +X.
TEST_F(SceneRender, LeftHandedViewPutsPlusXOnTheRight) {
    MakeCamera({0, 0, 0}, {0, 0, 0});
    Object* red = Mesh("red", "box", {2, 0, 6}, {1.5f, 1.5f, 1.5f}, {1, 0, 0, 1});
    Object* blue = Mesh("blue", "sphere", {-2, 0, 6}, {1.5f, 1.5f, 1.5f}, {0, 0, 1, 1});
    Step();
    RenderFrame();
    // The box spans x from 1.25 to 2.75, wholly right of the camera, so red on the left can only
    // come from a mirrored view. The sphere is its counterpart on the other side.
    EXPECT_GT(Count(RedDominant, true), 200);
    EXPECT_EQ(Count(RedDominant, false), 0);
    EXPECT_GT(Count(BlueDominant, false), 200);
    EXPECT_EQ(Count(BlueDominant, true), 0);

    // Turned to look along +X, with +Z now on the left: the red box, moved ahead, fills the centre.
    Camera::Main()->GetObject().SetLocalRotation(Quat::Euler({0, 90, 0}));
    // Straight ahead, the box covers part of both halves, so the centre pixel is tested and not a
    // count per half.
    red->SetLocalPosition({6, 0, 0});
    blue->SetLocalPosition({6, 0, 2.5f});
    Step();
    RenderFrame();
    EXPECT_TRUE(RedDominant(At(width / 2, height / 2)));
    EXPECT_GT(Count(BlueDominant, false), 100);
    EXPECT_EQ(Count(BlueDominant, true), 0);
}

TEST_F(SceneRender, DrawsOnlyLiveObjectsAndEnabledRenderers) {
    MakeCamera({0, 0, 0}, {0, 0, 0});
    Object* parent = CreateObject("parent");
    Object* red = Mesh("red", "box", {0, 0, 4}, {2, 2, 2}, {1, 0, 0, 1});
    red->SetParent(parent);
    Step();
    RenderFrame();
    // Shows that the box is visible to begin with; without this the negative checks below would
    // also pass on an empty frame.
    ASSERT_TRUE(RedDominant(At(width / 2, height / 2)));

    parent->SetActive(false);  // an inactive ancestor hides the child
    Step();
    RenderFrame();
    EXPECT_FALSE(RedDominant(At(width / 2, height / 2)));

    // The parent is switched back on first, so only the disabled renderer can be what hides the
    // box.
    parent->SetActive(true);
    red->GetComponent<MeshRenderer>()->SetEnabled(false);
    Step();
    RenderFrame();
    EXPECT_FALSE(RedDominant(At(width / 2, height / 2)));
}

TEST_F(SceneRender, ShadowFallsAwayFromTheLight) {
    MakeCamera({0, 6, -1}, {70, 0, 0});
    Mesh("ground", "plane", {0, 0, 1}, {10, 1, 10}, {1, 1, 1, 1});
    Mesh("pillar", "box", {0, 1, 1}, {0.6f, 2, 0.6f}, {1, 1, 1, 1});
    MakeLight({45, 90, 0});  // travels toward +X and down: the shadow lies on the +X side
    Step();
    RenderFrame();
    // Ground points either side of the pillar, same distance from it.
    auto brightness = [&](Rgb c) { return c.r + c.g + c.b; };
    const int y = height / 2;
    int leftSum = 0, rightSum = 0;
    // Ten pixels on each side of the middle column, mirrored: columns 51 to 60 and 100 to 109 in a
    // frame 160 wide. Summing them evens out small differences.
    for (int dx = 20; dx < 30; ++dx) {
        leftSum += brightness(At(width / 2 - dx, y));
        rightSum += brightness(At(width / 2 + dx, y));
    }
    EXPECT_LT(rightSum, leftSum * 3 / 4) << "left " << leftSum << " right " << rightSum;

    // The same ground points must brighten once shadows are off, which rules out that they were
    // dark for some other reason. The margin of 200 over ten pixels is an average of 20 each, with
    // the three channels added.
    FindObject("sun")->GetComponent<DirectionalLight>()->shadows = false;
    Step();
    RenderFrame();
    int rightLit = 0;
    for (int dx = 20; dx < 30; ++dx) rightLit += brightness(At(width / 2 + dx, y));
    EXPECT_GT(rightLit, rightSum + 200);
}

TEST_F(SceneRender, MeshFileIsDrawnAndABadOneFallsBackToABox) {
    const auto dir = std::filesystem::path(config.contentRoot) / "meshes";
    // The order 0, 2, 1 makes the triangle face -Z, toward the camera; with 0, 1, 2 it would face
    // away and be culled.
    WriteFile(dir / "wedge.json", R"({"vertices": [[-1,-1,0],[1,-1,0],[0,1,0]], "triangles": [0, 2, 1]})");
    // Indices 1 and 2 point past the single vertex, so the parser must reject the file.
    WriteFile(dir / "broken.json", R"({"vertices": [[0,0,0]], "triangles": [0, 1, 2]})");
    MakeCamera({0, 0, -3}, {0, 0, 0});
    Object* wedge = Mesh("wedge", "meshes/wedge.json", {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1});
    Step();
    RenderFrame();
    EXPECT_TRUE(RedDominant(At(width / 2, height / 2)));
    EXPECT_FALSE(RedDominant(At(width / 2 + 50, height - 10)));  // outside the triangle's top corner

    // The path changes on an object that has already been drawn, so the renderer must also notice
    // a new mesh name.
    wedge->GetComponent<MeshRenderer>()->mesh = "meshes/broken.json";
    Step();
    RenderFrame();
    RenderFrame();  // the error is logged once, not per frame
    EXPECT_EQ(LogCount("meshes/broken.json"), 1u);
    EXPECT_TRUE(RedDominant(At(width / 2, height / 2)));  // drawn as a box
}

TEST_F(SceneRender, ParticlesWithLifeAreDrawn) {
    MakeCamera({0, 0, -3}, {0, 0, 0});
    auto* ps = CreateObject("fx")->AddComponent<ParticleSystem>();
    Particle alive;
    alive.position = {-0.6f, 0, 0};
    alive.color = {1, 0, 0, 1};
    alive.size = 0.5f;
    alive.life = 1;
    // A copy that differs only in position and life, so if it is missing from the right half, the
    // zero life is the cause.
    Particle dead = alive;
    dead.position = {0.6f, 0, 0};
    dead.life = 0;
    ps->particles = {alive, dead};
    Step();
    RenderFrame();
    EXPECT_GT(Count(RedDominant, false), 20);
    EXPECT_EQ(Count(RedDominant, true), 0);
}

TEST_F(SceneRender, ScreenshotWritesTheLastFrameTopRowFirst) {
    MakeCamera({0, 0, 0}, {0, 0, 0});
    // The upper half of the view is red, the lower blue.
    Mesh("top", "box", {0, 2, 4}, {20, 4, 0.1f}, {1, 0, 0, 1});
    // The two boxes meet at y = 0, the height of the camera, so the border runs across the middle
    // of the frame.
    Mesh("bottom", "box", {0, -2, 4}, {20, 4, 0.1f}, {0, 0, 1, 1});
    Step();
    // Calls Render directly, since Screenshot takes the frame from the window and not from the
    // fixture's pixel buffer.
    window->Render();
    const std::string path = (dataFolder / "shot.png").string();
    ASSERT_TRUE(window->Screenshot(path));
    int w = 0, h = 0, comp = 0;
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &comp, 3);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, FrameWidth());
    EXPECT_EQ(h, FrameHeight());
    const Rgb first{png[0], png[1], png[2]};
    // Byte offset of the first pixel in the bottom row: 119 * 160 * 3 = 57120 for a frame of 160
    // by 120.
    const size_t last = (static_cast<size_t>(h - 1) * w) * 3;
    const Rgb lastRow{png[last], png[last + 1], png[last + 2]};
    stbi_image_free(png);
    EXPECT_TRUE(RedDominant(first));
    EXPECT_TRUE(BlueDominant(lastRow));

    // The folder does not exist, so the write must fail with a false result and a log line.
    EXPECT_FALSE(window->Screenshot((dataFolder / "no-such-dir" / "shot.png").string()));
    EXPECT_TRUE(LogContains("Screenshot: cannot write"));
}

}  // namespace
}  // namespace kovra::test
