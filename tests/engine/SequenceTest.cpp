#include "platform/sanitizers.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

using SequenceTest = WorldFixture;

struct Runner : Component {
    std::vector<std::string> log;
    bool flag = false;
    Sequence Waits() {
        log.push_back("begin");
        co_await NextFrame{};
        log.push_back("frame " + std::to_string(Time::FrameCount()));
        co_await WaitSeconds{0.5f};
        log.push_back("clock " + FormatFloat(Time::Now()));
        co_await WaitUntil{[this] { return flag; }};
        log.push_back("until");
    }
    Sequence Forever() {
        for (;;) {
            log.push_back("tick");
            co_await NextFrame{};
        }
    }
};

// A countdown started again in a later run takes the frame its last one left, not the heap's;
// two alive at once never share one.
TEST_F(SequenceTest, AFreedFrameIsTakenAgainBySequencesOfItsSize) {
#if KOVRA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer build hands every frame back to the heap";
#else
    auto* r = CreateObject("r")->AddComponent<Runner>();
    Sequence::Handle first = r->Waits().Release();
    void* freed = first.address();
    first.destroy();
    Sequence::Handle again = r->Waits().Release();
    Sequence::Handle other = r->Waits().Release();
    EXPECT_EQ(again.address(), freed);
    EXPECT_NE(other.address(), freed);
    again.resume();  // still a working sequence: it runs to its first wait
    EXPECT_EQ(r->log, (std::vector<std::string>{"begin"}));
    again.destroy();
    other.destroy();
#endif
}

TEST_F(SequenceTest, RunsToFirstWaitAtOnceThenResumesByItsWaits) {
    auto* r = CreateObject("r")->AddComponent<Runner>();
    Step();  // frame 1
    r->StartSequence(r->Waits());
    EXPECT_EQ(r->log, (std::vector<std::string>{"begin"}));
    Step();  // frame 2: the next-frame wait ends
    EXPECT_EQ(r->log.back(), "frame 2");
    Step(29);
    EXPECT_EQ(r->log.size(), 2u);  // 0.4833 s of the 0.5 s wait
    Step();
    EXPECT_EQ(r->log.size(), 3u);
    Step(5);
    EXPECT_EQ(r->log.size(), 3u);
    r->flag = true;
    Step();
    EXPECT_EQ(r->log.back(), "until");
}

TEST_F(SequenceTest, ClockWaitsStandStillAtTimeScaleZeroWhileFrameWaitsGoOn) {
    auto* r = CreateObject("r")->AddComponent<Runner>();
    r->StartSequence(r->Waits());
    auto* t = CreateObject("t")->AddComponent<Runner>();
    t->StartSequence(t->Forever());
    Step();
    Time::SetTimeScale(0);
    Step(120);
    EXPECT_EQ(r->log.size(), 2u);
    // One tick on starting, one from the first step and 120 at time scale zero.
    EXPECT_EQ(t->log.size(), 122u);
    Time::SetTimeScale(1);
    // No clock time passed during the 120 steps, so the wait still needs its full 0.5 s: 30 steps
    // of 1/60 s, with one to spare.
    Step(31);
    EXPECT_EQ(r->log.size(), 3u);
}

TEST_F(SequenceTest, StopsForGoodWithItsObject) {
    auto* a = CreateObject("a")->AddComponent<Runner>();
    a->StartSequence(a->Forever());
    Step(2);
    // One tick on starting and one for each step.
    ASSERT_EQ(a->log.size(), 3u);
    a->GetObject().SetActive(false);
    a->GetObject().SetActive(true);  // reactivating does not bring it back
    Step(3);
    EXPECT_EQ(a->log.size(), 3u);

    auto* b = CreateObject("b")->AddComponent<Runner>();
    b->StartSequence(b->Forever());
    Destroy(&b->GetObject());
    Step(3);  // destroyed at the end of the first frame; the frame is freed without resuming
    SUCCEED();
}

}  // namespace
}  // namespace kovra::test
