#include <cmath>

#include "KovraSDK/AdsManager/AdsManagerImpl_Dummy.h"
#include "SdkWorld.h"

namespace kovra::test {
namespace {

// Stands in for the ad network, which cannot run here: answers at once when asked to.
class InstantAds final : public AdsManagerImpl_Dummy {
public:
    bool appOpenReady = false;
    int appOpenShown = 0;
    AppOpenAdStatus GetAppOpenAdStatus() override {
        return appOpenReady ? AppOpenAdStatus::Ready : AppOpenAdStatus::Uninitialized;
    }
    void ShowAppOpenAd() override { ++appOpenShown; }
};

// One splash run, frame by frame, until the start scene is active.
struct SplashRun {
    std::vector<float> bar;              // fill after each frame
    std::vector<std::string> stepLines;  // the splash's own lines and the config events, in order
    std::vector<double> stepLineTimes;   // frame seconds elapsed when each line was written
    std::vector<float> barAtLine;        // fill after the frame of each line
    double loadSeconds = -1;             // frame seconds until "MyLevel" was active
};

class Splash : public SdkWorld {
protected:
    void SetUp() override {
        SdkWorld::SetUp();
        Scene("Splash", std::string(R"({"objects": [)") + SERVICES_ROOT + R"(,
          {"id": "bar", "name": "LoadingBar", "components": [
            {"type": "RectTransform"}, {"type": "Image", "filled": true, "fillAmount": 0.5}]},
          {"name": "SplashController", "components": [{"type": "KovraSDKSplashScene", "slider": "bar"}]}]})");
        Scene("MyLevel", R"({"objects": [{"name": "LevelMarker"}]})");
        ASSERT_TRUE(engine->LoadSceneNow("Splash"));
    }

    SplashRun Run(int maxFrames = 60 * 40) {
        SplashRun run;
        Image* image = FindObject("LoadingBar")->GetComponent<Image>();
        const float dt = 1.0f / 60.0f;
        double elapsed = 0;
        for (int frame = 0; frame < maxFrames; ++frame) {
            size_t before = logLines.size();
            float fill = image->fillAmount;
            engine->Frame(dt);
            elapsed += dt;
            if (Scenes::ActiveName() == "MyLevel") {
                run.loadSeconds = elapsed;
                run.bar.push_back(fill);  // the bar as it stood in the splash's last frame
                break;
            }
            fill = image->fillAmount;
            run.bar.push_back(fill);
            for (size_t i = before; i < logLines.size(); ++i) {
                const std::string& line = logLines[i].second;
                if (line.rfind("SplashScene:", 0) == 0 || line.find("ns_config_") != std::string::npos) {
                    run.stepLines.push_back(line);
                    run.stepLineTimes.push_back(elapsed);
                    run.barAtLine.push_back(fill);
                }
            }
        }
        return run;
    }

    // The stand-in becomes the implementation that the splash's ads start-up chooses.
    InstantAds* InstallAds() {
        auto ads = std::make_shared<std::unique_ptr<InstantAds>>(std::make_unique<InstantAds>());
        InstantAds* raw = ads->get();
        AdsEnvironment::Current().CreateNetworkImpl = [ads] {
            return std::unique_ptr<IAdsManagerImpl>(std::move(*ads));
        };
        return raw;
    }
};

// One frame's share of a 10 s step at 60 frames per second.
constexpr float FRAME_PART = 0.3f / 600.0f;

TEST_F(Splash, NoServiceAnswersSoEveryStepRunsToItsLimit) {
    SplashRun run = Run();

    ASSERT_EQ(run.stepLines, (std::vector<std::string>{
                                 "SplashScene: Firebase Remote Config Timeout",
                                 "LogSimpleEvent ns_config_failed",
                                 "SplashScene: Ads Manager Timeout",
                                 "SplashScene: App Open Ads Timeout",
                             }));
    // Each step ends at its limit of frame time, and the next one takes its first frame's part
    // in the same frame (a 10 s step 0.3/600, the final 2 s pause 0.1/120).
    const double ends[] = {10, 10, 20, 30};
    const float shares[] = {0.3f, 0.3f, 0.6f, 0.9f};
    const float nextPart[] = {FRAME_PART, FRAME_PART, FRAME_PART, 0.1f / 120.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(run.stepLineTimes[i], ends[i], 2.0 / 60) << run.stepLines[i];
        EXPECT_NEAR(run.barAtLine[i], shares[i] + nextPart[i], 0.2f * FRAME_PART) << run.stepLines[i];
    }
    EXPECT_NEAR(run.loadSeconds, 32.0, 4.0 / 60);
    EXPECT_FLOAT_EQ(run.bar.back(), 1.0f);

    // Smooth growth: never more than about one frame's part per frame, never back by more than
    // the settling of a step's last frame, never beyond full.
    for (size_t i = 1; i < run.bar.size(); ++i) {
        float change = run.bar[i] - run.bar[i - 1];
        EXPECT_LE(change, 0.1f / 120.0f * 1.01f + 1e-6f) << "frame " << i;
        EXPECT_GE(change, -FRAME_PART * 1.01f) << "frame " << i;
        EXPECT_LE(run.bar[i], 1.0f);
    }
    EXPECT_EQ(LogCount("ShowAppOpenAd"), 0u);
}

TEST_F(Splash, ServicesThatAnswerAtOnceEndTheirStepsOnTheFirstResume) {
    struct Case {
        const char* name;
        bool remoteFetched;
        bool adsReady;
        bool appOpenReady;
        std::vector<std::string> lines;
        double loadSeconds;
        float barAfterFirstFrame;
    };
    const Case cases[] = {
        {"remote config only",
         true,
         false,
         false,
         {"SplashScene: Firebase Remote Config Success", "LogSimpleEvent ns_config_success",
          "SplashScene: Ads Manager Timeout", "SplashScene: App Open Ads Timeout"},
         22,
         0.3f + FRAME_PART},
        {"ads but no app-open advert",
         false,
         true,
         false,
         {"SplashScene: Firebase Remote Config Timeout", "LogSimpleEvent ns_config_failed",
          "SplashScene: Ads Manager Success", "SplashScene: App Open Ads Timeout"},
         22,
         FRAME_PART},
        {"everything",
         true,
         true,
         true,
         {"SplashScene: Firebase Remote Config Success", "LogSimpleEvent ns_config_success",
          "SplashScene: Ads Manager Success", "SplashScene: App Open Ads Success"},
         2,
         0.9f + 0.1f / 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StatManager::Instance()->remoteFetched = c.remoteFetched;
        InstantAds* ads = c.adsReady ? InstallAds() : nullptr;
        if (ads) ads->appOpenReady = c.appOpenReady;

        SplashRun run = Run();
        EXPECT_EQ(run.stepLines, c.lines);
        ASSERT_FALSE(run.bar.empty());
        EXPECT_NEAR(run.bar.front(), c.barAfterFirstFrame, 1e-5f);
        EXPECT_NEAR(run.loadSeconds, c.loadSeconds, 4.0 / 60);
        // The advert is shown only when it was ready after its wait, and then once.
        if (ads) {
            EXPECT_EQ(ads->appOpenShown, c.appOpenReady ? 1 : 0);
        }
    }
}

TEST_F(Splash, AppOpenAdvertThatBecomesReadyMidStepEndsThatStep) {
    StatManager::Instance()->remoteFetched = true;
    InstantAds* ads = InstallAds();
    const float dt = 1.0f / 60.0f;
    Step(60);  // the first two steps ended at once; the app-open wait has run about 1 s
    EXPECT_EQ(LogCount("SplashScene: App Open Ads"), 0u);
    ads->appOpenReady = true;
    engine->Frame(dt);

    EXPECT_EQ(LogCount("SplashScene: App Open Ads Success"), 1u);
    EXPECT_EQ(ads->appOpenShown, 1);
    Step(115);  // the final pause still runs its full 2 s
    EXPECT_EQ(Scenes::ActiveName(), "Splash");
    Step(10);
    EXPECT_EQ(Scenes::ActiveName(), "MyLevel");
    EXPECT_NE(FindObject("KovraSDK"), nullptr);  // the services root came along
}

TEST(StatManagerLevelParameter, PadsTheCountToThreeDigitsAfterTheLevel) {
    struct Case {
        const char* game;
        int level;
        const char* expected;
    };
    const Case cases[] = {{"1", 0, "1000"},     {"5", 42, "5042"},  {"3", 7, "3007"},
                          {"2", 1234, "21234"}, {"1", -5, "1-005"}, {"1", INT32_MIN, "1-2147483648"}};
    for (const Case& c : cases) EXPECT_EQ(StatManager::LevelParameter(c.game, c.level), c.expected) << c.level;
}

}  // namespace
}  // namespace kovra::test
