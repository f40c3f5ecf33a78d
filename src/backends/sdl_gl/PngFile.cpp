/*
 * Converts a bottom-first RGBA frame to top-first RGB and writes such pixels as a PNG; FlipToRgb's
 * output is the layout WritePng takes.
 */
#include "backends/sdl_gl/PngFile.h"

#include <cstring>

#include <stb/stb_image_write.h>

#include "platform/log.h"

namespace kovra {

void FlipToRgb(const uint8_t* src, int width, int height, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // For height 3, output row 0 reads source row 2. Widening to size_t first keeps large
        // offsets from overflowing int.
        const uint8_t* row = src + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t* dst = out.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            dst[x * 3] = row[x * 4];
            dst[x * 3 + 1] = row[x * 4 + 1];
            dst[x * 3 + 2] = row[x * 4 + 2];
        }
    }
}

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height) {
    // The last argument is the row stride in bytes, without padding.
    if (width <= 0 || height <= 0 || !stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3)) {
        Log::Error("Screenshot: cannot write \"" + path + "\"");
        return false;
    }
    return true;
}

}  // namespace kovra
