// The video player over the FFmpeg backend, headless: real files made by the test, real decoding
// on the worker, frames checked on the player's pixels and the raw image that shows them.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "backends/ffmpeg/FfmpegVideo.h"
#include "platform/engine.h"
#include "platform/video.h"
#include "support/AllocationCounter.h"
#include "support/TestClip.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

// Each player made by NewPlayer reports into the fixture's counters and error list, which all
// players of a test share, so tests with several players reset them or count on from the last
// value. Step() drives the player on the test's thread while a worker decodes, so a test waits for
// a result with StepUntil rather than guess the frame it comes on.
class VideoPlayerTest : public WorldFixture {
protected:
    void BeforeStart() override { Backends::SetVideo(CreateFfmpegVideo()); }

    // Clips with the same name land on the same path, so a test that needs two files at once must
    // name them. A clip that cannot be made fails the test but its path is still returned.
    std::string Clip(const ClipOptions& options, const std::string& name = "clip.mp4") {
        const std::string path = (dataFolder / name).string();
        std::string error;
        EXPECT_TRUE(MakeClip(path, options, &error)) << error;
        return path;
    }

    // The listeners capture the fixture, so it must outlive the player. The member raw is left
    // pointing at the newest player's image, and the prepare listener reads it when it fires, not
    // when it is added.
    VideoPlayer* NewPlayer(const std::string& url) {
        Object* o = CreateObject("Video");
        raw = o->AddComponent<RawImage>();
        VideoPlayer* vp = o->AddComponent<VideoPlayer>();
        vp->url = url;
        vp->prepareCompleted.Add([this](VideoPlayer& p) {
            ++prepared;
            raw->texture = p.Texture();
        });
        vp->errorReceived.Add([this](VideoPlayer&, const std::string& message) { errors.push_back(message); });
        vp->loopPointReached.Add([this](VideoPlayer&) { ++ends; });
        return vp;
    }

    // Steps frames of 1/60 s until `done`, giving the worker a moment between frames. The bound
    // only stops a broken player from hanging the test; nothing here depends on timing.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        // The condition is tested before each step, so it may also collect what it sees frame by
        // frame; one that already holds steps nothing.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

    static std::array<uint8_t, 3> Centre(const VideoPlayer& vp) {
        // Four bytes a pixel, row by row: at 64 x 48 the centre is pixel 24 * 64 + 32 = 1568, at
        // byte 6272. FramePixels() must not be null here.
        const uint8_t* p = vp.FramePixels() + ((vp.Height() / 2) * vp.Width() + vp.Width() / 2) * 4;
        return {p[0], p[1], p[2]};
    }
    // The uint8_t values are subtracted as int, so a difference can be negative before abs. A
    // channel may be off by up to 12, as decoded video colours are seldom exact.
    static bool Near(std::array<uint8_t, 3> a, std::array<uint8_t, 3> b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 12) return false;
        return true;
    }

    RawImage* raw = nullptr;
    int prepared = 0, ends = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, PlaysEveryFrameInOrderOnTheRawImageAndReportsTheEnd) {
    VideoPlayer* vp = NewPlayer("file://" + Clip({}));
    vp->Prepare();
    EXPECT_EQ(prepared, 0) << "notifications come on a later frame, never inside Prepare";
    // Stopping on an error too lets the next line print the reason at once instead of running out
    // of frames.
    ASSERT_TRUE(StepUntil([&] { return prepared > 0 || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(vp->Width(), 64);
    EXPECT_EQ(vp->Height(), 48);
    EXPECT_NEAR(vp->Length(), 6 / 25.0, 0.05);
    EXPECT_NE(vp->Texture().id, 0u);
    EXPECT_EQ(raw->texture, vp->Texture());
    ASSERT_NE(vp->FramePixels(), nullptr) << "a prepared player holds its first frame";
    EXPECT_TRUE(Near(Centre(*vp), ClipColor(0)));

    vp->Play();
    // The first frame is already on show before Play, so it is put in by hand and the count starts
    // from its present value; the five frames that follow make six.
    std::vector<std::array<uint8_t, 3>> seen{Centre(*vp)};
    int64_t shown = vp->FramesShown();
    ASSERT_TRUE(StepUntil([&] {
        if (vp->FramesShown() != shown) {
            shown = vp->FramesShown();
            seen.push_back(Centre(*vp));
        }
        return ends > 0;
    }));
    ASSERT_EQ(seen.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(Near(seen[i], ClipColor(i))) << "frame " << i;
    EXPECT_FALSE(vp->IsPlaying());
    EXPECT_FLOAT_EQ(vp->Progress(), 1.0f);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(prepared, 1);
}

TEST_F(VideoPlayerTest, PlayBeforePrepareLoopsPausesAndStopsBackToTheStart) {
    VideoPlayer* vp = NewPlayer(Clip({}));  // a bare path plays too
    vp->isLooping = true;
    vp->Play();
    ASSERT_TRUE(StepUntil([&] { return ends >= 2 || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_TRUE(vp->IsPlaying()) << "a looping video goes on after its end";
    EXPECT_GE(vp->FramesShown(), 12)
        << "a lagging worker stalls the clock, it never skips (tests/engine/VideoClockTest)";

    // 0.1 s is inside the 0.24 s clip, so the pause falls in mid-pass, and the 30 steps below (0.5
    // s) would carry a running clock past the end.
    ASSERT_TRUE(StepUntil([&] { return vp->Time() > 0.1; }));
    vp->Pause();
    const double pausedAt = vp->Time();
    const int64_t shown = vp->FramesShown();
    Step(30);
    EXPECT_TRUE(vp->IsPaused());
    EXPECT_EQ(vp->Time(), pausedAt);
    EXPECT_EQ(vp->FramesShown(), shown);

    vp->Stop();
    EXPECT_EQ(vp->Time(), 0);
    vp->isLooping = false;
    vp->Play();
    // The count has to run on across Stop: shown is at least 12 and a single pass adds only 6, so
    // a count restarted from zero would not get past it.
    ASSERT_TRUE(StepUntil([&] { return vp->FramesShown() > shown; }));
    EXPECT_TRUE(Near(Centre(*vp), ClipColor(0))) << "after Stop, playing starts at the first frame";
}

TEST_F(VideoPlayerTest, SoundIsDecodedOnlyWhenNotMuted) {
    const std::string path = Clip({.frames = 10, .sound = true});
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "with sound");
        audio->streamedFrames = 0;
        ends = 0;
        VideoPlayer* vp = NewPlayer(path);
        vp->muted = muted;
        vp->Play();
        ASSERT_TRUE(StepUntil([&] { return ends > 0 || !errors.empty(); }));
        ASSERT_TRUE(errors.empty()) << errors[0];
        // Ten frames at 25 a second are 0.4 s, or 19200 sample frames at 48 kHz; the limit of 9600
        // asks for half of that.
        if (muted) EXPECT_EQ(audio->streamedFrames, 0u);
        else EXPECT_GT(audio->streamedFrames, 48000u / 5) << "about 0.4 s of sound at 48 kHz";
        // The step carries out the destruction, so the old player cannot add to the counts of the
        // next round.
        Destroy(&vp->GetObject());
        Step();
    }
}

TEST_F(VideoPlayerTest, BadSourcesGiveTheErrorNotificationWithTheReason) {
    const std::string good = Clip({.frames = 12});
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string truncated = (dataFolder / "truncated.mp4").string();
    WriteFile(truncated, bytes.substr(0, bytes.size() / 2));
    const std::string text = (dataFolder / "notes.mp4").string();
    WriteFile(text, "this is not a video at all\n");
    // A playlist dressed as a video: FFmpeg's playlist readers would open what it names (any
    // file, or the network), so only video container formats may be read.
    const std::string playlist = (dataFolder / "playlist.mp4").string();
    WriteFile(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" + good + "\n#EXT-X-ENDLIST\n");
    const std::string concat = (dataFolder / "concat.mp4").string();
    WriteFile(concat, "ffconcat version 1.0\nfile '" + good + "'\n");
    std::string garbage(4096, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 251);
    WriteFile(dataFolder / "garbage.mp4", garbage);

    struct Case {
        std::string url;
        std::string reason;  // a part of the message
    } cases[] = {
        {"file://" + (dataFolder / "missing.mp4").string(), "No such file"},
        {"file://" + truncated, ""},
        {text, ""},
        {playlist, ""},
        {concat, ""},
        {(dataFolder / "garbage.mp4").string(), ""},
        {"https://example.invalid/clip.mp4", "unsupported address"},
        {"", "no source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        errors.clear();
        prepared = 0;
        VideoPlayer* vp = NewPlayer(c.url);
        vp->Prepare();
        ASSERT_TRUE(StepUntil([&] { return prepared > 0 || !errors.empty(); }));
        EXPECT_EQ(prepared, 0);
        // One failed Prepare must give exactly one message, which the wait for a second message
        // after Play relies on.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors[0].empty());
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_FALSE(vp->IsPrepared());
        vp->Play();  // harmless after a failure: it tries again and fails again
        ASSERT_TRUE(StepUntil([&] { return errors.size() == 2; }));
        Destroy(&vp->GetObject());
        Step();
    }
}

TEST_F(VideoPlayerTest, APlayerGoingAwayMidPlayStopsItsWorker) {
    // The worker is parked on a full queue when the player is destroyed; destruction must not hang.
    VideoPlayer* vp = NewPlayer(Clip({.frames = 40}));
    vp->Play();
    ASSERT_TRUE(StepUntil([&] { return vp->FramesShown() >= 2; }));
    // Most of the 40 frames are still to come, and the pause gives the worker time to fill its
    // queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Destroy(&vp->GetObject());
    Step();
    // A new address on a live player closes the old file and prepares the new one.
    VideoPlayer* other = NewPlayer(Clip({.frames = 3}, "a.mp4"));
    other->Prepare();
    ASSERT_TRUE(StepUntil([&] { return prepared == 1; }));
    // The different size lets the width check prove that the new file, not the old one, was
    // opened.
    other->url = Clip({.width = 32, .height = 16, .frames = 3}, "b.mp4");
    other->Prepare();
    ASSERT_TRUE(StepUntil([&] { return prepared == 2; }));
    EXPECT_EQ(other->Width(), 32);
    other->Prepare();  // the same address again: prepared again, without reopening
    ASSERT_TRUE(StepUntil([&] { return prepared == 3; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, SteadyPlaybackAllocatesNothingOnTheMainThreadOrTheWorker) {
    if (!Allocations::Counted()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    VideoPlayer* vp = NewPlayer(Clip({.frames = 8, .sound = true}));
    vp->isLooping = true;
    vp->Play();
    ASSERT_TRUE(StepUntil([&] { return ends >= 1; }));  // warm-up: one pass, its rewind and the sound ring
    const int64_t shown = vp->FramesShown();
    const size_t heard = audio->streamedFrames;
    Allocations::Start();
    // Unless a known allocation is counted first, a count of zero below would prove nothing.
    delete new std::string(64, 'x');
    ASSERT_GE(Allocations::Stop(), 1) << "the counter sees this program's allocations";
    Allocations::Start();
    for (int i = 0; i < 90; ++i) {  // more than two passes, so loops and rewinds are inside
        Step();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The count is taken before the checks, so that nothing they allocate is included.
    const long allocations = Allocations::Stop();
    ASSERT_TRUE(errors.empty()) << errors[0];
    // Pictures and sound must both have advanced, or zero allocations could just mean that nothing
    // played. Two passes of 8 frames are 16; 1.5 s has time for about 37, which leaves room for
    // stalls.
    EXPECT_GT(vp->FramesShown(), shown + 16);
    EXPECT_GT(audio->streamedFrames, heard);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace kovra::test
