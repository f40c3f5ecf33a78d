/*
 * Loads 16-bit PCM WAV files as mono float samples at a wanted rate, and mixes such sounds into a
 * longer track. The reader takes the whole file into memory, walks its chunks, averages the
 * channels and then resamples by linear interpolation.
 */
#include "backends/clip/WavFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kovra {
namespace {
// WAV numbers are little-endian. The top byte is widened first, because shifting it as an int
// could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

bool ReadWavMono(const std::string& path, int rate, std::vector<float>& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes and is reported below as not a WAV file.
    if (!f.eof() && f.fail()) b.clear();
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a WAV file";
        return false;
    }
    int channels = 0, srcRate = 0, bits = 0, formatTag = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // Each chunk has a 4-byte name and a 4-byte size; chunks other than the two wanted are
    // skipped.
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = U32(b.data() + at + 4);
        const uint8_t* body = b.data() + at + 8;
        size_t room = b.size() - at - 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && room >= 16) {
            formatTag = U16(body);
            channels = U16(body + 2);
            srcRate = static_cast<int>(U32(body + 4));
            bits = U16(body + 14);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            data = body;
            // A size larger than what the file holds is cut to the bytes present.
            dataSize = std::min<size_t>(size, room);
        }
        // Chunks are padded to an even length, so one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
    if (formatTag != 1 || bits != 16 || channels < 1 || srcRate <= 0 || !data) {
        error = path + ": only 16-bit PCM WAV files are read";
        return false;
    }
    // An incomplete frame at the end is dropped by the division.
    size_t frames = dataSize / (2 * static_cast<size_t>(channels));
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += static_cast<float>(
                static_cast<int16_t>(U16(data + (i * static_cast<size_t>(channels) + static_cast<size_t>(c)) * 2)));
        // Averages and scales in one step: stereo samples 16384 and 0 give 16384 / 65536 = 0.25.
        mono[i] = sum / (32768.0f * static_cast<float>(channels));
    }
    // Interpolation needs two neighbouring samples, so shorter sounds are returned as they are.
    if (srcRate == rate || frames < 2) {
        out = std::move(mono);
        return true;
    }
    size_t n = static_cast<size_t>(static_cast<double>(frames) * rate / srcRate);
    out.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        double x = static_cast<double>(i) * srcRate / rate;
        // From 24000 to 48000 Hz, output 3 lies at 1.5, halfway between samples 1 and 2. The limit
        // of frames - 2 keeps i0 + 1 inside the array.
        size_t i0 = std::min(static_cast<size_t>(x), frames - 2);
        float t = static_cast<float>(x - static_cast<double>(i0));
        out[i] = mono[i0] + (mono[i0 + 1] - mono[i0]) * t;
    }
    return true;
}

// Adds the sound from sample at onwards, first lengthening the track with silence if needed: 50
// samples at 80 make a track of 100 grow to 130. Sums are not clamped, so overlapping sounds can
// go beyond 1.
void MixInto(std::vector<float>& track, const std::vector<float>& sound, size_t at, float gain) {
    if (track.size() < at + sound.size()) track.resize(at + sound.size(), 0.0f);
    for (size_t i = 0; i < sound.size(); ++i) track[at + i] += sound[i] * gain;
}

}  // namespace kovra
