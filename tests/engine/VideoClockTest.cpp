// The video player's clock against a decoder fed by hand: the test decides when the "worker" has
// frames ready, so a worker that falls behind is shown exactly, without threads or timing.
#include <deque>
#include <memory>
#include <vector>

#include "engine/Backends.h"
#include "platform/video.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

constexpr int FRAMES = 6;
constexpr double FRAME_SECONDS = 0.04;  // 25 frames a second, slower than the 60 Hz game frame
constexpr size_t QUEUE = 4;

// The file's frames as the worker would hand them over: Decode() moves the next ones into the
// queue; frame i's single pixel holds i, so the test can tell which one is on show.
struct HandFed {
    std::vector<uint8_t> pixels[FRAMES];
    std::deque<int> queue;
    int next = 0, held = -1;

    HandFed() {
        for (int i = 0; i < FRAMES; ++i) pixels[i] = {static_cast<uint8_t>(i), 0, 0, 255};
    }
    void Decode() {
        while (next < FRAMES && queue.size() < QUEUE) queue.push_back(next++);
    }
};

class HandFedDecoder final : public VideoDecoder {
public:
    explicit HandFedDecoder(HandFed& feed) : feed_(feed) {}
    Status Poll(VideoInfo& info, std::string&) override {
        if (feed_.queue.empty() && feed_.held < 0) return Status::Opening;
        info.width = info.height = 1;
        info.length = FRAMES * FRAME_SECONDS;
        info.frameDuration = FRAME_SECONDS;
        return Status::Ready;
    }
    bool TakeFrame(double time, VideoFrame& frame) override {
        if (feed_.queue.empty() || feed_.queue.front() * FRAME_SECONDS > time) return false;
        while (!feed_.queue.empty() && feed_.queue.front() * FRAME_SECONDS <= time) {
            feed_.held = feed_.queue.front();  // an older due frame is overtaken here
            feed_.queue.pop_front();
        }
        frame = {feed_.pixels[feed_.held].data(), 1, 1, feed_.held * FRAME_SECONDS};
        return true;
    }
    int QueuedFrames() override { return static_cast<int>(feed_.queue.size()); }
    bool Finished() override { return feed_.next == FRAMES && feed_.queue.empty(); }
    void Rewind() override {
        feed_.queue.clear();
        feed_.next = 0;
    }
    void SetSoundWanted(bool) override {}
    size_t ReadSound(int16_t*, size_t) override { return 0; }

private:
    HandFed& feed_;
};

class HandFedVideo final : public VideoSystem {
public:
    explicit HandFedVideo(HandFed& feed) : feed_(feed) {}
    std::unique_ptr<VideoDecoder> Open(const std::string&) override { return std::make_unique<HandFedDecoder>(feed_); }

private:
    HandFed& feed_;
};

class VideoClockTest : public WorldFixture {
protected:
    void BeforeStart() override { Backends::SetVideo(std::make_unique<HandFedVideo>(feed)); }
    HandFed feed;
};

// A worker that lags at the start of a pass or in its middle, then catches up with several frames
// at once, makes the clock wait: every frame is shown, in order, each time round.
TEST_F(VideoClockTest, ALaggingDecoderStallsTheVideoAndNeverSkipsAFrame) {
    struct Case {
        const char* name;
        int stallAtPassStart;  // game frames without any decoding after each (re)start
        int stallAfterFrame;   // frame on show when the worker stops for a while (-1: never)
    } cases[] = {
        {"on time", 0, -1},
        {"late at each pass's start", 8, -1},
        {"late in the middle", 0, 2},
        {"late at both", 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed = HandFed();
        Object* o = CreateObject("Video");
        VideoPlayer* vp = o->AddComponent<VideoPlayer>();
        vp->url = "/clip.mp4";
        vp->isLooping = true;
        int ends = 0;
        vp->loopPointReached.Add([&](VideoPlayer&) { ++ends; });
        feed.Decode();  // the first frame opens the file
        vp->Play();

        std::vector<int> seen;
        int64_t shown = 0;
        int stall = 0, passStarts = 0;
        for (int step = 0; step < 600 && ends < 2; ++step) {
            if (feed.next == 0 && feed.queue.empty() && passStarts <= ends) {  // rewound: a new pass
                ++passStarts;
                stall = c.stallAtPassStart;
            }
            if (stall > 0) --stall;
            else feed.Decode();
            Step();
            if (vp->FramesShown() != shown) {
                shown = vp->FramesShown();
                seen.push_back(vp->FramePixels()[0]);
                if (seen.back() == c.stallAfterFrame) stall = 10;
            }
        }
        ASSERT_EQ(ends, 2);
        const std::vector<int> expected{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
        EXPECT_EQ(seen, expected);
        Destroy(o);
        Step();
    }
}

}  // namespace
}  // namespace kovra::test
