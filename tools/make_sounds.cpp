// Writes the game's short sound effects as 16-bit mono WAV files (22050 Hz) into a folder:
// click, win jingle, countdown beep and three bone cracks. Deterministic (fixed noise seed), so
// a rebuild gives byte-identical files. Standalone on purpose, no project library needed:
//   c++ -std=c++20 -O2 tools/make_sounds.cpp -o /tmp/make_sounds && /tmp/make_sounds content/sounds
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 22050;
constexpr double TAU = 6.283185307179586;

struct Noise {
    uint32_t state;
    double Next() {  // xorshift32 in [-1, 1]
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

void Put16(std::ofstream& out, uint16_t v) { out.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8)); }
void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xffff));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

bool WriteWav(const std::string& path, const std::vector<double>& samples) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, RATE);
    Put32(out, RATE * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    for (double s : samples) {
        double c = std::fmax(-1.0, std::fmin(1.0, s));
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32000))));
    }
    return static_cast<bool>(out);
}

// A tone with a short attack and an exponential decay.
void Tone(std::vector<double>& s, double start, double seconds, double hz, double gain, double decay) {
    size_t first = static_cast<size_t>(start * RATE), n = static_cast<size_t>(seconds * RATE);
    if (s.size() < first + n) s.resize(first + n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / RATE;
        double envelope = std::fmin(1.0, t / 0.004) * std::exp(-t * decay);
        s[first + i] += gain * envelope * std::sin(TAU * hz * t);
    }
}

std::vector<double> Click() {
    std::vector<double> s;
    Tone(s, 0, 0.05, 1800, 0.6, 90);
    return s;
}

std::vector<double> Beep() {
    std::vector<double> s;
    Tone(s, 0, 0.25, 880, 0.5, 8);
    Tone(s, 0, 0.25, 1760, 0.15, 12);
    return s;
}

std::vector<double> Win() {
    std::vector<double> s;
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C E G C
    for (int i = 0; i < 4; ++i) Tone(s, i * 0.12, i == 3 ? 0.6 : 0.2, notes[i], 0.35, i == 3 ? 4 : 10);
    return s;
}

// A crack: a burst of noise through a one-pole low-pass, with a low thump under it.
std::vector<double> Crack(uint32_t seed, double lowpass, double thumpHz) {
    std::vector<double> s;
    Tone(s, 0, 0.18, thumpHz, 0.5, 30);
    Noise noise{seed};
    double y = 0;
    for (size_t i = 0; i < static_cast<size_t>(0.12 * RATE); ++i) {
        double t = static_cast<double>(i) / RATE;
        y += lowpass * (noise.Next() - y);
        s[i] += 0.9 * y * std::exp(-t * 45);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    struct Item {
        const char* name;
        std::vector<double> samples;
    };
    const Item items[] = {
        {"click.wav", Click()},
        {"countdown.wav", Beep()},
        {"win.wav", Win()},
        {"crack1.wav", Crack(0x1234567u, 0.55, 140)},
        {"crack2.wav", Crack(0x89abcdeu, 0.35, 110)},
        {"crack3.wav", Crack(0x2468aceu, 0.75, 170)},
    };
    for (const Item& item : items) {
        std::string path = folder + "/" + item.name;
        if (!WriteWav(path, item.samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %.3f s\n", path.c_str(), static_cast<double>(item.samples.size()) / RATE);
    }
    return 0;
}
