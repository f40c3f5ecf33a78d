// Writes the game's sounds as 16-bit mono WAV files (22050 Hz) into a folder: click, win jingle,
// countdown beep, three bone cracks, the barrel blast, the spring, the stop barrier's clang,
// breaking glass, the mission chime and two music loops (menus and drive). Every file is scaled
// to a fixed peak well under full scale, so the mixer has headroom for many at once.
// Deterministic (fixed noise seeds), so a rebuild gives byte-identical files. Standalone on
// purpose, no project library needed:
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

// Peaks of the written files: effects at -6 dBFS, the music lower still, so that it sits under them.
constexpr double EFFECT_PEAK = 0.5;
constexpr double MUSIC_PEAK = 0.3;

void Normalise(std::vector<double>& s, double peak) {
    double top = 0;
    for (double v : s) top = std::fmax(top, std::fabs(v));
    if (top > 0)
        for (double& v : s) v *= peak / top;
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
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767))));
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

// Filtered noise: a one-pole low-pass (`lowpass` 0..1), high-passed when `high` is set.
void NoiseBurst(std::vector<double>& s, double start, double seconds, double gain, double decay, double lowpass,
                uint32_t seed, bool high = false) {
    size_t first = static_cast<size_t>(start * RATE), n = static_cast<size_t>(seconds * RATE);
    if (s.size() < first + n) s.resize(first + n, 0.0);
    Noise noise{seed};
    double y = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / RATE, x = noise.Next();
        y += lowpass * (x - y);
        s[first + i] += gain * (high ? x - y : y) * std::fmin(1.0, t / 0.002) * std::exp(-t * decay);
    }
}

// A tone whose pitch glides from `from` to `to` Hz, with an optional wobble.
void Glide(std::vector<double>& s, double seconds, double from, double to, double gain, double decay,
           double wobbleHz = 0, double wobble = 0) {
    size_t n = static_cast<size_t>(seconds * RATE);
    if (s.size() < n) s.resize(n, 0.0);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / RATE;
        double hz = from + (to - from) * t / seconds;
        hz *= 1 + wobble * std::sin(TAU * wobbleHz * t);
        phase += TAU * hz / RATE;
        s[i] += gain * std::fmin(1.0, t / 0.003) * std::exp(-t * decay) * std::sin(phase);
    }
}

std::vector<double> Blast() {
    std::vector<double> s;
    NoiseBurst(s, 0, 1.4, 1.0, 4.5, 0.08, 0x5eed1u);
    NoiseBurst(s, 0, 0.25, 0.5, 18, 0.6, 0x5eed2u);
    Glide(s, 1.2, 90, 35, 0.9, 3.5);
    return s;
}

std::vector<double> SpringBoing() {
    std::vector<double> s;
    Glide(s, 0.55, 220, 520, 0.6, 5, 14, 0.08);
    Glide(s, 0.55, 440, 1040, 0.15, 7, 14, 0.08);
    return s;
}

// Inharmonic partials of a struck steel beam, with the thud of the hit.
std::vector<double> BarrierClang() {
    std::vector<double> s;
    const double partials[][3] = {{312, 0.5, 5}, {847, 0.35, 7}, {1391, 0.25, 9}, {2107, 0.15, 12}, {2954, 0.1, 16}};
    for (const auto& p : partials) Tone(s, 0, 1.0, p[0], p[1], p[2]);
    NoiseBurst(s, 0, 0.08, 0.6, 40, 0.3, 0xc1a9u);
    Tone(s, 0, 0.3, 70, 0.6, 14);
    return s;
}

std::vector<double> GlassBreak() {
    std::vector<double> s;
    NoiseBurst(s, 0, 0.5, 0.7, 9, 0.5, 0x91a55u, true);
    Noise pick{0x7eau};
    for (int i = 0; i < 14; ++i) {
        double at = 0.02 + 0.035 * i + 0.01 * pick.Next();
        double hz = 3200 + 1800 * pick.Next();
        Tone(s, std::fmax(0.0, at), 0.25, hz, 0.25, 22);
    }
    return s;
}

std::vector<double> MissionChime() {
    std::vector<double> s;
    const double notes[] = {783.99, 1046.5, 1318.5, 1568.0};  // G C E G, up an octave from the win
    for (int i = 0; i < 4; ++i) {
        Tone(s, i * 0.09, 0.7, notes[i], 0.3, 5);
        Tone(s, i * 0.09, 0.7, notes[i] * 2, 0.08, 8);
    }
    return s;
}

// ---- music: loops rendered into a ring, so a note ringing past the end sounds at the start ----

struct Loop {
    std::vector<double> s;
    explicit Loop(double seconds) : s(static_cast<size_t>(seconds * RATE), 0.0) {}
    void Add(size_t i, double v) { s[i % s.size()] += v; }
    // A plucked or held note: a few partials under an attack and an exponential decay.
    void Note(double start, double seconds, double hz, double gain, double decay, double bright = 0.3) {
        size_t first = static_cast<size_t>(start * RATE), n = static_cast<size_t>(seconds * RATE);
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / RATE;
            double env = std::fmin(1.0, t / 0.01) * std::exp(-t * decay);
            double v = std::sin(TAU * hz * t) + bright * std::sin(TAU * 2 * hz * t) +
                       bright * 0.4 * std::sin(TAU * 3 * hz * t);
            Add(first + i, gain * env * v);
        }
    }
    void Kick(double start, double gain) {
        size_t first = static_cast<size_t>(start * RATE);
        double phase = 0;
        for (size_t i = 0; i < static_cast<size_t>(0.25 * RATE); ++i) {
            double t = static_cast<double>(i) / RATE;
            phase += TAU * (50 + 90 * std::exp(-t * 30)) / RATE;
            Add(first + i, gain * std::exp(-t * 14) * std::sin(phase));
        }
    }
    void Hat(double start, double gain, uint32_t seed, double decay = 60) {
        size_t first = static_cast<size_t>(start * RATE);
        Noise noise{seed};
        double y = 0;
        for (size_t i = 0; i < static_cast<size_t>(0.08 * RATE); ++i) {
            double t = static_cast<double>(i) / RATE, x = noise.Next();
            y += 0.5 * (x - y);
            Add(first + i, gain * (x - y) * std::exp(-t * decay));
        }
    }
};

double Hz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Menus: an easy 96 BPM loop of four bars, soft chords over a walking bass and a light hat.
std::vector<double> MenuMusic() {
    const double beat = 60.0 / 96;
    Loop m(16 * beat);
    // C, A minor, F, G: root and chord tones in semitones from A4.
    const int roots[] = {-21, -24, -28, -26};
    const int chords[][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
    for (int bar = 0; bar < 4; ++bar) {
        double at = bar * 4 * beat;
        for (int k = 0; k < 3; ++k) m.Note(at, 4 * beat, Hz(chords[bar][k]), 0.16, 0.9, 0.15);
        for (int b = 0; b < 4; ++b) m.Note(at + b * beat, beat, Hz(roots[bar] + (b == 2 ? 7 : 0)), 0.4, 3.5, 0.4);
        for (int b = 0; b < 8; ++b)
            m.Hat(at + b * beat / 2, b % 2 ? 0.08 : 0.05, 0x1000u + static_cast<uint32_t>(bar * 8 + b));
        // A small bell motif on the last two beats of each bar.
        m.Note(at + 2.5 * beat, 0.6, Hz(chords[bar][2] + 12), 0.12, 4, 0.1);
        m.Note(at + 3 * beat, 0.6, Hz(chords[bar][1] + 12), 0.12, 4, 0.1);
    }
    return m.s;
}

// The drive: a driving 140 BPM loop of four bars, kick on every beat, off-beat bass, a riff.
std::vector<double> DriveMusic() {
    const double beat = 60.0 / 140;
    Loop m(16 * beat);
    const int roots[] = {-26, -26, -29, -24};  // G, G, E, A
    const int riff[] = {0, 3, 5, 7, 5, 3, 10, 7};
    for (int bar = 0; bar < 4; ++bar) {
        double at = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            m.Kick(at + b * beat, 0.7);
            m.Note(at + b * beat + beat / 2, beat / 2, Hz(roots[bar]), 0.45, 6, 0.6);
            m.Hat(at + b * beat + beat / 2, 0.12, 0x2000u + static_cast<uint32_t>(bar * 4 + b), 45);
            if (b % 2)
                m.Hat(at + b * beat, 0.25, 0x3000u + static_cast<uint32_t>(bar * 4 + b), 20);  // the snare's place
        }
        for (int e = 0; e < 8; ++e)
            m.Note(at + e * beat / 2, beat / 2, Hz(roots[bar] + 24 + riff[(e + bar) % 8]), 0.12, 8, 0.5);
    }
    return m.s;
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
        {"blast.wav", Blast()},
        {"spring.wav", SpringBoing()},
        {"barrier.wav", BarrierClang()},
        {"glass.wav", GlassBreak()},
        {"mission.wav", MissionChime()},
        {"music_menu.wav", MenuMusic()},
        {"music_drive.wav", DriveMusic()},
    };
    for (const Item& item : items) {
        std::string path = folder + "/" + item.name;
        std::vector<double> samples = item.samples;
        Normalise(samples, std::string(item.name).rfind("music_", 0) == 0 ? MUSIC_PEAK : EFFECT_PEAK);
        if (!WriteWav(path, samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %.3f s\n", path.c_str(), static_cast<double>(samples.size()) / RATE);
    }
    return 0;
}
