// The clip encoder writes real H.264 MP4 files: decoded back by the video player they have the
// frames, size and colours that went in; bad formats and unwritable places are refused with a
// reason and leave no file behind.
#include <chrono>
#include <filesystem>
#include <thread>

#include "backends/ffmpeg/FfmpegClipEncoder.h"
#include "backends/ffmpeg/FfmpegVideo.h"
#include "platform/engine.h"
#include "platform/video.h"
#include "support/TestClip.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

// Checks the encoder by a round trip and by its refusals. The first test encodes flat-coloured
// frames from Flat with a tone, finishes the file, and has Decode play it in a VideoPlayer,
// comparing count, size and centre colours with what went in. The second drives Open and Finish
// into failure and also destroys an encoder halfway, using FilesOf after each to see that the
// folder holds neither the clip nor a temporary file of it. An encoder is used in the order Open,
// AddFrame, Finish.
class ClipEncoderTest : public WorldFixture {
protected:
    void BeforeStart() override { Backends::SetVideo(CreateFfmpegVideo()); }

    // Frame i is one flat colour, as the test clips of the video player are.
    static std::vector<uint8_t> Flat(const ClipFormat& f, int i) {
        std::array<uint8_t, 3> c = ClipColor(i);
        // Three bytes a pixel with no padding between rows: 1280 x 720 takes 2764800 bytes. The
        // cast comes first so the whole product is computed in size_t.
        std::vector<uint8_t> rgb(static_cast<size_t>(f.width) * f.height * 3);
        for (size_t p = 0; p < rgb.size(); p += 3)
            std::copy(c.begin(), c.end(), rgb.begin() + static_cast<std::ptrdiff_t>(p));
        return rgb;
    }

    // Plays the file through to its end; the colours at the centre of each frame shown.
    std::vector<std::array<uint8_t, 3>> Decode(const std::string& path, int& width, int& height) {
        VideoPlayer* vp = CreateObject("Video")->AddComponent<VideoPlayer>();
        vp->url = "file://" + path;
        vp->muted = false;
        int prepared = 0, ends = 0;
        std::string error;
        vp->prepareCompleted.Add([&](VideoPlayer&) { ++prepared; });
        vp->loopPointReached.Add([&](VideoPlayer&) { ++ends; });
        vp->errorReceived.Add([&](VideoPlayer&, const std::string& e) { error = e; });
        vp->Play();
        std::vector<std::array<uint8_t, 3>> seen;
        int64_t shown = 0;
        // Ends at the first end or error; the limit of 3000 rounds keeps a player that reports
        // neither from hanging the test, and the checks on error and ends below then fail.
        for (int i = 0; i < 3000 && ends == 0 && error.empty(); ++i) {
            // The counter tells a new frame from one still on show, so a frame that stays up for
            // several steps is recorded once.
            if (vp->FramesShown() != shown && vp->FramePixels()) {
                shown = vp->FramesShown();
                // Decoded pixels have four bytes, unlike the three that go in. At 1280 x 720 the
                // centre is pixel 360 * 1280 + 640 = 461440, at byte 1845760.
                const uint8_t* p = vp->FramePixels() + ((vp->Height() / 2) * vp->Width() + vp->Width() / 2) * 4;
                seen.push_back({p[0], p[1], p[2]});
            }
            Step();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(ends, 1);
        width = vp->Width();
        height = vp->Height();
        return seen;
    }
};

TEST_F(ClipEncoderTest, FramesDecodeBackWithTheirCountSizeAndColours) {
    const ClipFormat format{};  // 1280 x 720 at 30 fps
    const int frames = 9;
    // Sound exactly as long as the picture: 9 frames at 30 fps last 0.3 s, which is 14400 samples
    // at a rate of 48000.
    std::vector<float> sound(static_cast<size_t>(format.sampleRate * frames / format.fps));
    // A square wave that changes sign every 40 samples.
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = (i / 40) % 2 ? 0.3f : -0.3f;
    const std::string path = (dataFolder / "clip.mp4").string();
    auto encoder = CreateFfmpegClipEncoder();
    std::string error;
    ASSERT_TRUE(encoder->Open(path, format, sound, error)) << error;
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(encoder->AddFrame(Flat(format, i).data()));
    EXPECT_EQ(encoder->FramesAdded(), frames);
    ASSERT_TRUE(encoder->Finish(error)) << error;
    EXPECT_FALSE(fs::exists(path + ".part"));

    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> seen = Decode(path, width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    ASSERT_EQ(seen.size(), static_cast<size_t>(frames));
    // H.264 is lossy and stores the colours converted from RGB, so each channel may be off by up
    // to 16.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[i][c], ClipColor(i)[c], 16) << "frame " << i;
}

// Files in `folder` named like `clip` or a temporary file of it.
std::vector<std::string> FilesOf(const fs::path& folder, const fs::path& clip) {
    std::vector<std::string> found;
    // With the error code a folder that doesn't exist gives an empty list instead of an exception;
    // the "missing folder" case relies on this.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().find(clip.filename().string()) != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

TEST_F(ClipEncoderTest, RefusesBadFormatsAndUnwritablePlacesAndStopsLeavingNoFile) {
    struct Case {
        const char* name;
        ClipFormat format;
        std::string path;
        const char* errorPart;
    };
    const std::string ok = (dataFolder / "bad.mp4").string();
    const Case cases[] = {
        {"odd width", {641, 360, 30, 48000}, ok, "even width"},
        {"no frame rate", {640, 360, 0, 48000}, ok, "positive frame"},
        {"missing folder", {64, 48, 30, 48000}, (dataFolder / "none" / "x.mp4").string(), "cannot write"},
    };
    for (const Case& c : cases) {
        auto encoder = CreateFfmpegClipEncoder();
        std::string error;
        EXPECT_FALSE(encoder->Open(c.path, c.format, {}, error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        // The encoder is still alive here, so the failed Open itself must leave nothing, without
        // help from the destructor.
        EXPECT_EQ(FilesOf(fs::path(c.path).parent_path(), c.path), std::vector<std::string>{}) << c.name;
    }
    auto encoder = CreateFfmpegClipEncoder();
    std::string error;
    ASSERT_TRUE(encoder->Open(ok, {64, 48, 30, 48000}, {}, error)) << error;
    // Opened properly but given no frame, so Finish has to fail and remove what Open may have
    // created.
    EXPECT_FALSE(encoder->Finish(error));
    EXPECT_NE(error.find("no frame"), std::string::npos) << error;
    EXPECT_EQ(FilesOf(dataFolder, ok), std::vector<std::string>{});
    // Dropped midway (the program quit): no short clip is left behind.
    {
        auto dropped = CreateFfmpegClipEncoder();
        // 4800 samples are 0.1 s, or three frames at 30 fps, so the five frames below run past the
        // end of the sound.
        ASSERT_TRUE(dropped->Open(ok, {64, 48, 30, 48000}, std::vector<float>(4800, 0.1f), error)) << error;
        std::vector<uint8_t> frame(64 * 48 * 3, 128);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(dropped->AddFrame(frame.data()));
    }
    // The scope above ended without Finish, so only the destructor can have removed the unfinished
    // file.
    EXPECT_EQ(FilesOf(dataFolder, ok), std::vector<std::string>{});
}

}  // namespace
}  // namespace kovra::test
