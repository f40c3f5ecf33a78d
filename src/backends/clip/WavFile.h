// Reads 16-bit PCM WAV files (the game's sound effects) as mono floats at a chosen rate, for the
// sound track of clips. Pure functions, any thread.
#pragma once

#include <string>
#include <vector>

namespace kovra {

// Channels are averaged; other rates are resampled linearly. False with a reason for anything but
// RIFF/WAVE 16-bit PCM.
bool ReadWavMono(const std::string& path, int rate, std::vector<float>& out, std::string& error);

// Adds `sound` × `gain` into `track` from sample `at` on (the track grows as needed).
void MixInto(std::vector<float>& track, const std::vector<float>& sound, size_t at, float gain);

}  // namespace kovra
