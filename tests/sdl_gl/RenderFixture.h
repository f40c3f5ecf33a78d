// A headless world with an offscreen window frontend of a chosen size, for tests that render
// and read the frame back. Skips (with the reason) when no GL context can be made here.
#pragma once

#include <memory>
#include <vector>

#include "backends/sdl_gl/WindowFrontend.h"
#include "support/WorldFixture.h"

namespace kovra::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class RenderFixture : public WorldFixture {
protected:
    virtual int FrameWidth() const { return 160; }
    virtual int FrameHeight() const { return 120; }

    void BeforeStart() override {
        WindowOptions options;
        options.width = FrameWidth();
        options.height = FrameHeight();
        options.offscreen = true;
        window = WindowFrontend::Create(options);
        if (window) {
            config.screenWidth = window->Width();
            config.screenHeight = window->Height();
        }
    }
    void SetUp() override {
        WorldFixture::SetUp();
        if (!window) GTEST_SKIP() << "no OpenGL 3.3 context on this machine (SDL offscreen driver)";
    }
    void TearDown() override {
        window.reset();
        WorldFixture::TearDown();
    }

    // Renders one frame and reads it back (rows top-first).
    void RenderFrame() {
        window->Render();
        ASSERT_TRUE(window->ReadFrame(pixels, width, height));
    }
    // Pixel in screen coordinates (origin bottom-left, as the UI model uses).
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    std::unique_ptr<WindowFrontend> window;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

inline bool IsRed(Rgb c) { return c.r > 150 && c.g < 90 && c.b < 90; }
inline bool IsGreen(Rgb c) { return c.g > 150 && c.r < 90 && c.b < 90; }
inline bool IsBlue(Rgb c) { return c.b > 150 && c.r < 90 && c.g < 90; }

}  // namespace kovra::test
