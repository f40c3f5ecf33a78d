// Impacts: the counter rounds once and hands each impact to scoring, the recorder and the
// feedback in that order. Hit feedback is presentation only: a whole run gives the same damage
// with it on or off, and what it shows adds up to that damage.
#include <climits>
#include <cmath>

#include "GameWorld.h"
#include "KovraGame/Scripts/ImpactFeedback.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;

// Writes its name into a shared log for every impact it hears.
class ImpactProbe : public Component, public ImpactListener {
public:
    std::string name;
    std::vector<std::string>* log = nullptr;
    void OnImpact(const Impact& impact) override { log->push_back(name + ":" + std::to_string(impact.damage)); }
};

class Impacts : public LevelSceneWorld {
protected:
    void BeforeStart() override {
        LevelSceneWorld::BeforeStart();
        RegisterComponent<ImpactProbe>("ImpactProbe");
    }
};

TEST(ImpactCounterRules, DamageIsTheImpulseRoundedHalfToEven) {
    const std::pair<float, int> table[] = {{2.5f, 2}, {3.5f, 4},       {0.4f, 0}, {-7, 0},
                                           {NAN, 0},  {3e9f, INT_MAX}, {20, 20}};
    for (auto [impulse, damage] : table) EXPECT_EQ(ImpactCounter::DamageOf(impulse), damage) << impulse;
}

TEST_F(Impacts, ListenersHearEachImpactInSlotOrderUntilTheyAreGone) {
    std::vector<std::string> log;
    std::vector<ImpactProbe*> probes;
    // Listening in the reverse of the calling order: the slots, not the sign-up, decide.
    for (auto [slot, name] :
         {std::pair{ImpactCounter::FEEDBACK, "feedback"}, std::pair{ImpactCounter::RECORDING, "recording"},
          std::pair{ImpactCounter::SCORING, "scoring"}}) {
        auto* p = CreateObject(name)->AddComponent<ImpactProbe>();
        p->name = name;
        p->log = &log;
        M().Impacts().Listen(slot, p, p);
        probes.push_back(p);
    }
    Object* head = FindObject("head");
    ASSERT_NE(head, nullptr);
    M().Impacts().Report(*head, 6.5f, head->Position());
    EXPECT_EQ(log, (std::vector<std::string>{"scoring:6", "recording:6", "feedback:6"}));
    Destroy(&probes[1]->GetObject());
    Step();
    log.clear();
    M().Impacts().Report(*head, 7.5f, head->Position());
    EXPECT_EQ(log, (std::vector<std::string>{"scoring:8", "feedback:8"}));
}

TEST_F(Impacts, TheSceneCountsABoneHitOnceForEveryListener) {
    Object* head = FindObject("head");
    ASSERT_NE(head, nullptr);
    M().Impacts().Report(*head, 20.5f, head->Position());
    EXPECT_EQ(M().DamageCount(), 20);
    EXPECT_EQ(ImpactFeedback::instance->PartDamage(ImpactFeedback::HEAD), 20);
}

class Feedback : public LevelSceneWorld {
protected:
    // A first start again: empty settings, the same seed, the level scene loaded.
    void FreshStart() {
        engine.reset();
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        Restart();
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
    }

    struct Run {
        int damage = 0;
        int parts = 0;
        bool slowed = false;
        int frames = 0;
    };
    // The same run each time: the same presses at the same frames, then the run plays out.
    Run PlayOnce(bool feedback) {
        Run r;
        ImpactFeedback* fx = ImpactFeedback::instance;
        EXPECT_NE(fx, nullptr);
        if (!fx) return r;
        fx->GetObject().SetActive(feedback);
        EXPECT_TRUE(Tap("StartButton"));
        EXPECT_TRUE(Tap("PoseOkButton"));
        Step(40);
        EXPECT_TRUE(Tap("PowerGoButton"));
        Step(45);
        EXPECT_TRUE(Tap("JumpButton"));
        for (; r.frames < 60 * 90 && M().currentState != State::FINISH; ++r.frames) {
            Step();
            r.slowed = r.slowed || Time::TimeScale() < 1;
        }
        EXPECT_EQ(M().currentState, State::FINISH);
        r.damage = M().DamageCount();
        for (int p = 0; p < ImpactFeedback::PART_COUNT; ++p)
            r.parts += fx->PartDamage(static_cast<ImpactFeedback::Part>(p));
        return r;
    }
};

TEST_F(Feedback, ARunDealsTheSameDamageWithFeedbackOnOrOff) {
    const Run on = PlayOnce(true);
    FreshStart();
    const Run off = PlayOnce(false);
    EXPECT_GT(on.damage, 30);  // a run with real hits, or the comparison shows nothing
    EXPECT_EQ(on.damage, off.damage);
    EXPECT_TRUE(on.slowed);  // the feedback did act on the run it is compared in
    EXPECT_FALSE(off.slowed);
    EXPECT_EQ(on.parts, on.damage);  // the result's breakdown adds up to the damage
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(Feedback, TheResultShowsThePartsAndANewBestOnlyWhenBeaten) {
    struct Case {
        int best, damage;
        bool newBest;
        const char* bestText;
    };
    for (Case c :
         {Case{0, 120, true, "BEST 120"}, Case{500, 120, false, "BEST 500"}, Case{120, 120, false, "BEST 120"}}) {
        PreferenceStore::SetInt("BestDamage", c.best);
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        Object* head = FindObject("head");
        ASSERT_NE(head, nullptr);
        M().Impacts().Report(*head, 20, head->Position());
        M().OnDamage(static_cast<float>(c.damage - 20));  // the rest, as if the torso had taken it
        M().OnGameOver();
        Step();
        EXPECT_EQ(TextOf("WinPartsText"), "HEAD 20    TORSO 0    ARMS 0    LEGS 0") << c.best;
        EXPECT_EQ(TextOf("WinBestText"), c.bestText) << c.best;
        EXPECT_EQ(Shown("WinNewBest"), c.newBest) << c.best;
        EXPECT_EQ(ImpactFeedback::BestDamage(), std::max(c.best, c.damage));
    }
}

TEST(ImpactFeedbackRules, BonesGoToTheirBodyPart) {
    const std::pair<const char*, ImpactFeedback::Part> table[] = {
        {"head", ImpactFeedback::HEAD},      {"chest", ImpactFeedback::TORSO},    {"pelvis", ImpactFeedback::TORSO},
        {"upperArmL", ImpactFeedback::ARMS}, {"lowerArmR", ImpactFeedback::ARMS}, {"upperLegL", ImpactFeedback::LEGS},
        {"lowerLegR", ImpactFeedback::LEGS}, {"", ImpactFeedback::TORSO},
    };
    for (auto [bone, part] : table) EXPECT_EQ(ImpactFeedback::PartOfBone(bone), part) << bone;
    EXPECT_EQ(ImpactFeedback::Strength(5), 0.0f);
    EXPECT_EQ(ImpactFeedback::Strength(1e6f), 1.0f);
}

}  // namespace
}  // namespace kovra::test
