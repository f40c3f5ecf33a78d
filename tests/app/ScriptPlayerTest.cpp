// Scripted input played into the real engine: clicks reach buttons through the UI pointer
// dispatch (press on one frame, release on the next), presses and releases get a frame each.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ScriptPlayer.h"
#include "support/WorldFixture.h"

namespace kovra {
namespace {

class ClickTarget : public Component {
public:
    static inline int pokes = 0;
    void OnPoke() { ++pokes; }
    static void DeclareHandlers(HandlerList<ClickTarget>& h) { h.Add<&ClickTarget::OnPoke>("OnPoke"); }
};

struct FrameRecord {
    bool wentDown, released;
    int pokes;
};

class ScriptPlayerTest : public test::WorldFixture {
protected:
    void BeforeStart() override { RegisterComponent<ClickTarget>("ClickTarget"); }
    void SetUp() override {
        WorldFixture::SetUp();
        ClickTarget::pokes = 0;
        Object* canvas = CreateObject("canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        Object* target = CreateObject("target");
        target->AddComponent<ClickTarget>();
        Object* go = CreateObject("Go", canvas);
        auto* rect = go->AddComponent<RectTransform>();
        rect->anchoredPosition = {300, -200};  // off centre, so a press at the screen centre would miss it
        rect->sizeDelta = {120, 60};
        go->AddComponent<Image>();
        go->AddComponent<Button>()->onClick.push_back({target, "OnPoke"});
        Step();
    }
    // Plays the script until it quits (or 10 s), one record per frame.
    std::vector<FrameRecord> Play(const std::string& text, std::function<bool(const std::string&)> adAction = nullptr) {
        ScriptResult parsed = ParseScript(text);
        EXPECT_EQ(parsed.error, "");
        ScriptPlayer player(parsed.actions);
        player.adAction = std::move(adAction);
        std::vector<FrameRecord> frames;
        double elapsed = 0;
        while (!engine->QuitRequested() && elapsed < 10) {
            player.BeforeFrame(elapsed, *engine);
            if (engine->QuitRequested()) break;
            engine->Frame(1.0f / 60.0f);
            elapsed += 1.0 / 60.0;
            frames.push_back({Input::PointerWentDown(), Input::PointerReleased(), ClickTarget::pokes});
        }
        return frames;
    }
};

TEST_F(ScriptPlayerTest, AClickByNameOrHandlerPressesOnOneFrameAndReleasesOnTheNext) {
    std::vector<FrameRecord> f = Play("0.5 click Go\n0.5 click OnPoke\n1 quit\n");
    // Action due at frame start 0.5 s: frame 30 presses, 31 releases (the click), 32 presses again.
    ASSERT_GE(f.size(), 34u);
    for (size_t i = 0; i < f.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f[i].wentDown, i == 30 || i == 32);
        EXPECT_EQ(f[i].released, i == 31 || i == 33);
    }
    EXPECT_EQ(f[30].pokes, 0) << "nothing fires on the press";
    EXPECT_EQ(f[31].pokes, 1);
    EXPECT_EQ(f[33].pokes, 2);
    EXPECT_EQ(f.size(), 60u) << "quit at 1 s ends the run before frame 60";
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(ScriptPlayerTest, DownAndUpAtOneTimeStillGetAFrameEachAndAMissingButtonIsReported) {
    std::vector<FrameRecord> f = Play("0.1 down 10 10\n0.1 up\n0.2 click Nowhere\n0.3 quit\n");
    size_t down = std::find_if(f.begin(), f.end(), [](auto& r) { return r.wentDown; }) - f.begin();
    ASSERT_LT(down + 1, f.size());
    EXPECT_TRUE(f[down + 1].released);
    EXPECT_EQ(ClickTarget::pokes, 0);
    ASSERT_EQ(ErrorLines().size(), 1u);
    EXPECT_NE(ErrorLines()[0].find("Script line 3: no live button \"Nowhere\""), std::string::npos) << ErrorLines()[0];
}

TEST_F(ScriptPlayerTest, AdActionsReachTheAdvertOnScreenOrAreReported) {
    std::vector<std::string> acted;
    Play("0.1 ad complete\n0.2 ad close\n0.3 quit\n", [&](const std::string& a) {
        acted.push_back(a);
        return a == "complete";  // nothing left to close afterwards
    });
    EXPECT_EQ(acted, (std::vector<std::string>{"complete", "close"}));
    EXPECT_TRUE(LogContains("Script line 1: ad complete"));
    ASSERT_EQ(ErrorLines().size(), 1u);
    EXPECT_NE(ErrorLines()[0].find("Script line 2: ad close: no advert on screen"), std::string::npos)
        << ErrorLines()[0];
}

}  // namespace
}  // namespace kovra
