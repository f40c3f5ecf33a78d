// The power slider, the aiming arrow, the 3-2-1 countdown and the rolling counters, on objects
// built in code and stepped at a fixed frame time.
#include <cmath>

#include "KovraGame/RegisterGame.h"
#include "KovraGame/Scripts/AngelSelector.h"
#include "KovraGame/Scripts/CountDownController.h"
#include "KovraGame/Scripts/FpsText.h"
#include "KovraGame/Scripts/RandomImage.h"
#include "KovraGame/Scripts/RunningNumber.h"
#include "KovraGame/Scripts/SliderController.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraSDK/Utils/VersionText.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

class Controls : public WorldFixture {
protected:
    void BeforeStart() override { RegisterGameComponents(); }

    // A slider widget of range [0, 1] at `value` with its controller.
    SliderController* MakeSlider(float value) {
        Object* o = CreateObject("PowerSlider");
        slider = o->AddComponent<Slider>();
        slider->SetValue(value);
        auto* c = o->AddComponent<SliderController>();
        c->slider = slider;
        return c;
    }
    Slider* slider = nullptr;
};

TEST_F(Controls, SliderTurnsOnlyAfterPassingATurningPointAndKeepsItsPlaceAcrossStops) {
    SliderController* c = MakeSlider(0.9f);
    Step();  // first frame: stopped
    EXPECT_FLOAT_EQ(slider->Value(), 0.9f);
    c->StartMove();
    c->StartMove();
    EXPECT_EQ(LogCount("SliderController StartMove"), 2u);
    const float step = 1.0f / 60.0f;
    Step();  // exactly at 0.9: no reversal, carried past it
    EXPECT_NEAR(slider->Value(), 0.9f + step, 1e-5f);
    Step();  // above 0.9: reverses
    EXPECT_NEAR(slider->Value(), 0.9f, 1e-5f);

    // A long sweep stays within one frame's step of the turning points and reaches both ends.
    float lo = 1, hi = 0;
    for (int i = 0; i < 600; ++i) {
        Step();
        lo = std::min(lo, slider->Value());
        hi = std::max(hi, slider->Value());
    }
    EXPECT_GE(lo, 0.1f - step - 1e-5f);
    EXPECT_LT(lo, 0.1f);
    EXPECT_LE(hi, 0.9f + step + 1e-5f);
    EXPECT_GT(hi, 0.9f);

    c->StopMove();
    float stopped = c->GetSliderValue();
    Step(30);
    EXPECT_FLOAT_EQ(c->GetSliderValue(), stopped);
    // A new sweep continues from there in the direction it had.
    float before = slider->Value();
    Step();
    float d1 = slider->Value() - before;
    c->StartMove();
    Step();
    float d2 = slider->Value() - before;
    EXPECT_EQ(d1, 0.0f);
    EXPECT_NEAR(std::abs(d2), step, 1e-5f);
}

TEST_F(Controls, SliderWithoutAWidgetDoesNothing) {
    auto* c = CreateObject("Bare")->AddComponent<SliderController>();
    Step();
    c->StartMove();
    Step(5);
    EXPECT_EQ(c->GetSliderValue(), 0.0f);
}

TEST_F(Controls, ArrowStartsAtZeroGrowsFirstAndReversesOnTheFirstFrameAboveThirty) {
    Object* pivot = CreateObject("ArrowPivot");
    pivot->SetRotation(Quat::Euler({0, 40, 0}));  // the zero is whatever forward it starts with
    auto* arrow = CreateObject("Arrow")->AddComponent<AngelSelector>();
    arrow->ArrowPrivot = pivot;
    Step();  // the first frame takes the zero, then turns by one frame's step
    EXPECT_TRUE(arrow->IsMoving());
    EXPECT_NEAR(arrow->GetSignedAngel(), 0.75f, 1e-3f);
    int reversals = 0;
    float hi = 0, lo = 0;
    for (int i = 0; i < 400; ++i) {
        int before = arrow->Direction();
        float angleBefore = arrow->GetSignedAngel();
        Step();
        if (arrow->Direction() != before) {
            ++reversals;
            // Turned only once past the turning point, never on it.
            if (before == 1) EXPECT_GT(angleBefore, 30.0f);
            else EXPECT_LT(angleBefore, -30.0f);
        }
        hi = std::max(hi, arrow->GetSignedAngel());
        lo = std::min(lo, arrow->GetSignedAngel());
    }
    EXPECT_GE(reversals, 4);  // about 1.33 s per swing over 6.7 s
    EXPECT_LE(hi, 30.0f + 0.75f + 1e-3f);
    EXPECT_GE(lo, -30.0f - 0.75f - 1e-3f);
    arrow->StopMove();
    float held = arrow->GetSignedAngel();
    Step(10);
    EXPECT_EQ(arrow->GetSignedAngel(), held);
}

// A countdown with its three pictures (hidden) and a sound manager with a beep.
class CountDown : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        Object* sound = CreateObject("Sound");
        sound->AddComponent<AudioSource>();
        auto* manager = sound->AddComponent<SoundManager>();
        manager->countDownSound = {"sounds/countdown.wav"};
        Object* o = CreateObject("CountDown");
        for (Object*& image : images) {
            image = CreateObject("Image", o);
            image->SetActive(false);
        }
        countDown = o->AddComponent<CountDownController>();
        countDown->image3 = images[0];
        countDown->image2 = images[1];
        countDown->image1 = images[2];
        Step();
    }
    // Which pictures are up, as "321" digits, e.g. "3" or "" .
    std::string Shown() const {
        std::string s;
        for (int i = 0; i < 3; ++i)
            if (images[i]->ActiveSelf()) s += char('3' - i);
        return s;
    }
    size_t Beeps() const { return audio->played.size(); }
    // Steps to the given seconds after the start (midpoints, away from the 1 s boundaries).
    void At(float seconds) {
        while (elapsed + 1e-4f < seconds) {
            Step();
            elapsed += 1.0f / 60.0f;
        }
    }
    Object* images[3]{};
    CountDownController* countDown = nullptr;
    float elapsed = 0;
};

TEST_F(CountDown, ShowsEachPictureForOneIntervalWithABeepAndEndsAtThree) {
    countDown->StartCountDown();
    countDown->StartCountDown();  // already running: nothing more
    struct Expect {
        float at;
        const char* shown;
        size_t beeps;
        bool running;
    };
    const Expect timeline[] = {
        {0.1f, "3", 1, true}, {0.9f, "3", 1, true}, {1.5f, "2", 2, true},
        {2.5f, "1", 3, true}, {3.5f, "", 3, false}, {5.0f, "", 3, false},
    };
    for (const Expect& e : timeline) {
        At(e.at);
        SCOPED_TRACE(e.at);
        EXPECT_EQ(Shown(), e.shown);
        EXPECT_EQ(Beeps(), e.beeps);
        EXPECT_EQ(countDown->isRunning, e.running);
    }
}

TEST_F(CountDown, ClearedMidwayKeepsTheShownPictureItsIntervalAndShowsNoMore) {
    countDown->StartCountDown();
    At(0.5f);
    countDown->isRunning = false;
    At(0.9f);
    EXPECT_EQ(Shown(), "3");
    At(1.5f);
    EXPECT_EQ(Shown(), "");
    // Set again from outside after the last picture came due: only the stop sequence acts on it.
    At(2.5f);
    countDown->isRunning = true;
    At(2.9f);
    EXPECT_TRUE(countDown->isRunning);
    At(3.2f);
    EXPECT_FALSE(countDown->isRunning);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Beeps(), 1u);
}

TEST_F(CountDown, AnEarlierStartsPicturesAndStopStillComeDueAfterARestart) {
    countDown->StartCountDown();  // A at 0
    At(0.5f);
    countDown->isRunning = false;
    At(1.5f);
    countDown->StartCountDown();  // B at 1.5
    At(1.7f);
    EXPECT_EQ(Shown(), "3");  // B's 3 (A's 2 came due at 1.0 while cleared)
    // One digit at a time: each picture that comes up takes the one showing down.
    At(2.2f);
    EXPECT_EQ(Shown(), "1");  // A's 1 at 2.0, running again, in place of B's 3
    At(2.7f);
    EXPECT_EQ(Shown(), "2");  // B's 2 at 2.5 in place of A's 1
    At(3.2f);
    EXPECT_EQ(Shown(), "2");             // A's own hide at 3.0 leaves B's 2 alone
    EXPECT_FALSE(countDown->isRunning);  // A's stop at 3.0
    At(3.7f);
    EXPECT_EQ(Shown(), "");  // B's 1 came due at 3.5 after A's stop
    EXPECT_EQ(Beeps(), 4u);  // A3, B3, A1, B2
}

// ---- rolling counters ----

class Counter : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        Object* o = CreateObject("Counter");
        text = o->AddComponent<Text>();
        counter = o->AddComponent<RunningNumber>();
        Step();
    }
    Text* text = nullptr;
    RunningNumber* counter = nullptr;
};

TEST_F(Counter, CountsByTimeTimesFrameStepAndHoldsTheEndValue) {
    counter->startRun(0, 500, 2);
    EXPECT_EQ(text->text, "0");
    const float fifty = 1.0f / 50.0f;
    for (int frame = 1; frame <= 100; ++frame) {
        Step(1, fifty);
        SCOPED_TRACE(frame);
        ASSERT_EQ(text->text, std::to_string(std::min(20 * frame, 500)));
    }
}

TEST_F(Counter, StartValuesAndEndValues) {
    struct Case {
        int from, to;
        float time;
        const char* first;  // shown at once
        const char* last;   // shown once the time has run out
    };
    const Case cases[] = {
        {5, 5, 2, "5", "5"},
        {1000, 1500, 2, "1000", "1500"},
        // Every rounded step is 0 at 60 frames per second (2 x 7/60 < 0.5): the end still shows.
        {0, 7, 2, "0", "7"},
        {0, 0, 0, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        counter->startRun(c.from, c.to, c.time);
        EXPECT_EQ(text->text, c.first);
        StepSeconds(c.time + 0.1f);
        EXPECT_EQ(text->text, c.last);
    }
}

TEST_F(Counter, SmallDifferenceStaysAtTheStartUntilTheEnd) {
    counter->startRun(0, 7, 2);
    StepSeconds(1.9f);
    EXPECT_EQ(text->text, "0");
}

TEST_F(Counter, AnObjectWithoutTextIsLeftAlone) {
    auto* bare = CreateObject("Bare")->AddComponent<RunningNumber>();
    bare->startRun(0, 100, 2);
    Step(10);
    EXPECT_EQ(bare->Now(), 0);
}

TEST_F(Counter, FrameRateTextAndRandomPicture) {
    Object* fps = CreateObject("Fps");
    Text* fpsText = fps->AddComponent<Text>();
    fps->AddComponent<FpsText>();
    Object* pictures = CreateObject("Pictures");
    Object* only = CreateObject("Only", pictures);
    only->SetActive(false);
    pictures->AddComponent<RandomImage>();
    Object* version = CreateObject("Version");
    Text* versionText = version->AddComponent<Text>();
    version->AddComponent<VersionText>();
    Step(1, 0.016f);
    EXPECT_EQ(fpsText->text, "62 FPS");  // 0.016f is a hair over 1/62.5
    EXPECT_TRUE(only->ActiveSelf());
    EXPECT_EQ(versionText->text, "Ver " + App::Version());
}

TEST_F(Counter, RandomPictureShowsExactlyOneChildAndEveryChildCanComeUp) {
    Random::Seed(7);
    int chosen[3] = {};
    for (int round = 0; round < 60; ++round) {
        Object* pictures = CreateObject("Pictures");
        Object* children[3];
        for (Object*& child : children) child = CreateObject("Picture", pictures);  // all start shown
        pictures->AddComponent<RandomImage>();
        Step();
        int shown = 0;
        for (int i = 0; i < 3; ++i) {
            if (!children[i]->ActiveSelf()) continue;
            ++shown;
            ++chosen[i];
        }
        ASSERT_EQ(shown, 1) << "round " << round;
    }
    for (int i = 0; i < 3; ++i) EXPECT_GT(chosen[i], 0) << "child " << i;  // the last one included
}

}  // namespace
}  // namespace kovra::test
