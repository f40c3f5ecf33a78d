// Small real MP4 files made by the tests and benchmarks with FFmpeg's encoders: frame i is one flat
// colour, ClipColor(i), so a test can tell which frame is on show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kovra::test {

struct ClipOptions {
    int width = 64;
    int height = 48;
    int frames = 6;
    int fps = 25;
    const char* codec = "mpeg4";  // "libx264" for H.264
    bool sound = false;           // an AAC track of a 440 Hz tone as long as the pictures
    bool textured = false;        // moving stripes and noise over the colour, as hard to code as real footage
};

// Writes the clip; false with the encoder's message in `error`.
bool MakeClip(const std::string& path, const ClipOptions& options, std::string* error = nullptr);
std::array<uint8_t, 3> ClipColor(int frame);

}  // namespace kovra::test
