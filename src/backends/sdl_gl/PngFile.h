// Writes frames read back from GL (rows bottom-first, RGBA8) as PNG files with rows top-first,
// through stb_image_write. Any thread; the caller owns the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

// Flips the rows and drops alpha into `rgbTopFirst`.
void FlipToRgb(const uint8_t* rgbaBottomFirst, int width, int height, std::vector<uint8_t>& rgbTopFirst);
// False with an error line naming the path when the file cannot be written.
bool WritePng(const std::string& path, const uint8_t* rgbTopFirst, int width, int height);

}  // namespace kovra
