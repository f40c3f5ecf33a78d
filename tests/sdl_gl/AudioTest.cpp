/*
 * Plays generated WAV files and a generated stream through SdlMixerAudio and checks groups,
 * logging, streams and the limiter. SetUp() picks SDL's dummy driver unless the environment names
 * another, captures the log and writes a tone into a temporary directory, which TearDown()
 * deletes. Tests that want another driver change SDL_AUDIODRIVER only around Create() and put it
 * back at once. The tests that need a working backend skip when none can be made.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "backends/sdl_gl/SdlMixerAudio.h"
#include "platform/log.h"

namespace kovra {
namespace {

// A mono 16-bit WAV of a tone, long enough to be still playing while the test looks.
void WriteTone(const std::filesystem::path& path, float seconds, int amplitude = 8000) {
    const uint32_t rate = 22050, samples = static_cast<uint32_t>(seconds * rate), bytes = samples * 2;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. For 5 seconds, 110250 samples give 220500 data bytes and a size
    // of 220536.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    // A step of 0.06 radians makes about 105 samples a cycle, roughly 210 Hz. The amplitude must
    // stay within 32767 to fit the 16-bit cast.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(i * 0.06))));
}

class MixerAudio : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderrEnabled(false);
        sink_ = Log::AddSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir = std::filesystem::temp_directory_path() / ("kovra-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tone = (dir / "tone.wav").string();
        WriteTone(tone, 5);
    }
    void TearDown() override {
        // The sink's lambda holds this fixture's pointer, so it must be gone before the fixture is
        // destroyed.
        Log::RemoveSink(sink_);
        std::filesystem::remove_all(dir);
    }
    size_t Count(const std::string& fragment) const {
        size_t n = 0;
        for (const auto& l : lines) n += l.find(fragment) != std::string::npos;
        return n;
    }
    std::filesystem::path dir;
    std::string tone;
    std::vector<std::string> lines;

private:
    int sink_ = -1;
};

TEST_F(MixerAudio, StoppingAGroupStopsOnlyItsSounds) {
    auto audio = SdlMixerAudio::Create();
    if (!audio) GTEST_SKIP() << "no audio device, even the dummy driver";
    // More one-shots than the mixer starts with: the pool grows instead of dropping them.
    for (int i = 0; i < 40; ++i) audio->PlayOneShot(tone, 0.5f, 5);
    audio->PlayOneShot(tone, 1, 6);
    EXPECT_TRUE(audio->IsGroupPlaying(5));
    EXPECT_TRUE(audio->IsGroupPlaying(6));
    EXPECT_FALSE(audio->IsGroupPlaying(7));
    audio->StopGroup(5);
    EXPECT_FALSE(audio->IsGroupPlaying(5));
    EXPECT_TRUE(audio->IsGroupPlaying(6));
    audio->StopGroup(6);
    EXPECT_FALSE(audio->IsGroupPlaying(6));
}

TEST_F(MixerAudio, AMissingClipLogsOnceAndPlaysNothing) {
    auto audio = SdlMixerAudio::Create();
    if (!audio) GTEST_SKIP() << "no audio device, even the dummy driver";
    const std::string missing = (dir / "missing.wav").string();
    audio->PlayOneShot(missing, 1, 3);
    audio->PlayOneShot(missing, 1, 3);
    EXPECT_FALSE(audio->IsGroupPlaying(3));
    EXPECT_EQ(Count("missing.wav"), 1u);
}

TEST_F(MixerAudio, AStreamIsPlayedOutByTheDeviceAndClosesCleanly) {
    auto audio = SdlMixerAudio::Create();
    if (!audio) GTEST_SKIP() << "no audio device, even the dummy driver";
    const uint32_t stream = audio->OpenStream();
    ASSERT_NE(stream, 0u);
    std::vector<int16_t> tone(2 * 4800);  // 0.1 s of stereo at the stream rate
    // Samples are interleaved, so i / 2 gives left and right the same value. The stream calls
    // count such pairs, hence 4800 below and not 9600.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(6000 * std::sin(static_cast<double>(i / 2) * 0.06));
    EXPECT_EQ(audio->QueueStream(stream, tone.data(), 4800, 0.5f), 4800u);
    EXPECT_GT(audio->StreamQueued(stream), 3000u) << "most of it waits for the device";
    // The device's thread drains it; the bound only stops a broken mixer from hanging the test.
    for (int i = 0; i < 400 && audio->StreamQueued(stream) > 0; ++i) SDL_Delay(5);
    // The 400 waits of 5 ms allow at least 2 s for 0.1 s of sound.
    EXPECT_EQ(audio->StreamQueued(stream), 0u);
    audio->CloseStream(stream);
    EXPECT_EQ(audio->QueueStream(stream, tone.data(), 10, 1), 0u) << "a closed stream takes nothing";
    EXPECT_EQ(audio->StreamQueued(stream), 0u);
}

// Forty loud hits at once, and music under them: what the device gets never reaches full scale
// (the mixer itself would clip), yet is still loud. The disk driver writes what the device plays.
TEST_F(MixerAudio, ManyLoudSoundsTogetherStayUnderFullScale) {
    const std::string loud = (dir / "loud.wav").string();
    WriteTone(loud, 2, 30000);
    const std::filesystem::path mixed = dir / "mixed.raw";
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because a later setenv() may invalidate what getenv() returned.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", mixed.c_str(), 1);
    auto audio = SdlMixerAudio::Create();
    // Put back before the skip below, or later tests in this process would open the disk driver,
    // as SetUp() keeps a value that is already set.
    setenv("SDL_AUDIODRIVER", saved.empty() ? "dummy" : saved.c_str(), 1);
    if (!audio) GTEST_SKIP() << "no disk audio driver";
    audio->PlayLoop(tone, 1, 1);
    EXPECT_FLOAT_EQ(audio->LimiterScale(), 1) << "one quiet sound fits as it is";
    for (int i = 0; i < 40; ++i) audio->PlayOneShot(loud, 1, 2);
    // 41 sounds at full volume could add up to 41 times full scale, and 1/41 is about 0.024, under
    // this bound.
    EXPECT_LT(audio->LimiterScale(), 0.05f);
    // Gives the device time to write some of the loud mix before the hits are stopped.
    SDL_Delay(300);
    audio->StopGroup(2);
    EXPECT_FLOAT_EQ(audio->LimiterScale(), 1) << "the music alone is back at its own volume";
    EXPECT_TRUE(audio->IsGroupPlaying(1)) << "a loop keeps playing";
    // The backend goes first, so that the file is no longer being written while it is read.
    audio.reset();
    std::ifstream in(mixed, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
    // With no samples the peak would stay 0 and pass the upper bound.
    ASSERT_GT(samples.size(), 4000u);
    int peak = 0;
    for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LE(peak, static_cast<int>(SdlMixerAudio::HEADROOM * 32768));
    // The tone alone peaks at about 8000, so more than 16000 shows that the loud hits are in the
    // file.
    EXPECT_GT(peak, 16000) << "turned down, not silenced";
}

TEST_F(MixerAudio, NoDeviceGivesNoBackendAndOneLine) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto audio = SdlMixerAudio::Create();
    setenv("SDL_AUDIODRIVER", saved.empty() ? "dummy" : saved.c_str(), 1);
    EXPECT_EQ(audio, nullptr);
    EXPECT_EQ(Count("Audio: no audio device"), 1u);
}

}  // namespace
}  // namespace kovra
