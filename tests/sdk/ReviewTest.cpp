/*
 * Drives the in-app review feature from the request counter to the rating dialog and on to the
 * store page, using a desktop review service in place of a phone's. A request passes the counter's
 * threshold, then the service's quota, and its outcome is read mostly from log lines. Answers
 * arrive on a later step, so tests advance the world before checking what was shown. The tests
 * share a settable clock and a quota file on disk; where the quota is not the subject, they delete
 * that file or move the clock so that it cannot interfere.
 */
#include <memory>
#include <string>
#include <vector>

#include "KovraSDK/RateUsManager/InAppReviewManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"
#include "SdkWorld.h"
#include "backends/review/DesktopReview.h"
#include "backends/review/ReviewDialog.h"
#include "backends/review/ReviewQuota.h"
#include "platform/engine.h"
#include "platform/review.h"

namespace kovra::test {
namespace {

constexpr int64_t DAY = ReviewQuota::DAY_SECONDS;
constexpr const char* STORE = "https://play.google.com/store/apps/details?id=org.example.kovra";

// A service that is unreachable: every flow request ends with an error, later.
class FailingService final : public ReviewService {
    class Client final : public ReviewClient {
        void RequestReviewFlow(std::function<void(ReviewErrorCode, ReviewInfo)> done) override {
            // Posted rather than called directly, so the error arrives after the request has
            // returned; a test below checks that nothing is logged before the next step.
            MainThread::Post([done] { done(ReviewErrorCode::ServiceUnavailable, {}); });
        }
        void LaunchReviewFlow(ReviewInfo, std::function<void()>) override {
            ADD_FAILURE() << "launched after an error";
        }
    };
    std::unique_ptr<ReviewClient> CreateClient() override { return std::make_unique<Client>(); }
};

// Inside this namespace the fixture's name hides the review API's class, which is why calls to
// that one are written kovra::Review.
class Review : public SdkWorld {
protected:
    void BeforeStart() override {
        SdkWorld::BeforeStart();
        RegisterComponent<InAppReviewManager>("InAppReviewManager");
    }
    void SetUp() override {
        SdkWorld::SetUp();
        // Must be set before Install, which hands the path to the service.
        quotaFile = (dataFolder / "review_quota.json").string();
        Install(/*headless=*/true);
    }
    void TearDown() override {
        // The service's clock captures this fixture, so the service is dropped before the fixture
        // goes away.
        kovra::Review::SetService(nullptr);
        SdkWorld::TearDown();
    }
    void Install(bool headless) {
        // The clock lambda reads the member at each call, so a test moves time by assigning to
        // now, without installing again.
        kovra::Review::SetService(CreateDesktopReviewService({quotaFile, STORE, headless, [this] { return now; }}));
    }
    // The fallback of -1 tells a counter that was never stored from one stored as 0.
    int Counter() { return PreferenceStore::GetInt(InAppReviewManager::REVIEW_COUNTER_KEY, -1); }
    // Asks for a flow and lets it complete.
    void RequestNow() {
        InAppReviewManager::Instance()->RequestReviewNow();
        Step(2);
    }
    // Adds the headless and the windowed log line, so it works in both modes. It counts since
    // logLines was last cleared, so a test must clear first or compare with an earlier count.
    size_t Shown() {
        return LogCount("Review: the rating dialog would show now") + LogCount("Review: showing the rating dialog");
    }

    std::string quotaFile;
    int64_t now = 1'800'000'000;
};

TEST_F(Review, TheCounterIsStoredOnEveryRunAndTheFlowStartsOncePastTheThreshold) {
    struct Case {
        const char* remote;        // the remote value; nullptr: none, the in-app default serves
        std::vector<bool> starts;  // per call, in order
    };
    // The flow starts when the count exceeds the threshold, not when it equals it: with the
    // default of 5 the fifth call stays quiet and the sixth starts, with "2" the third does, and
    // with "0" or "-3" the first.
    const Case cases[] = {
        {nullptr, {false, false, false, false, false, true, true}},
        {"2", {false, false, true}},
        {"0", {true, true}},
        {"-3", {true}},
        {"five", {true}},  // no number: reads 0
        {"", {true}},      // an empty text too (only a missing value keeps the in-app default)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote ? c.remote : "(in-app default)");
        cloud->remote.clear();
        if (c.remote) cloud->remote[StatManagerConstants::RCKEY_NS_RATE_APP_STARTED_NUM] = c.remote;
        cloud->Activate();
        PreferenceStore::DeleteKey(InAppReviewManager::REVIEW_COUNTER_KEY);
        for (size_t i = 0; i < c.starts.size(); ++i) {
            logLines.clear();
            std::remove(quotaFile.c_str());  // the quota is not what is tested here
            InAppReviewManager::Instance()->RequestReview();
            // Checked before stepping, which shows that the count is stored within the call
            // itself.
            EXPECT_EQ(Counter(), static_cast<int>(i) + 1);
            Step(2);
            EXPECT_EQ(Shown(), c.starts[i] ? 1u : 0u) << "call " << i + 1;
        }
    }
    Restart();  // the count survives a restart
    // The last case made a single call after its key was deleted, hence 1.
    EXPECT_EQ(Counter(), 1);
}

TEST_F(Review, TheDefaultThresholdIsFiveAndAFailedFlowIsLoggedAfterTheCountWasSaved) {
    EXPECT_EQ(InAppReviewManager::Threshold(), 5);
    kovra::Review::SetService(std::make_unique<FailingService>());
    // Seeded at the threshold, so the next call counts 6 and is the first to request a flow.
    PreferenceStore::SetInt(InAppReviewManager::REVIEW_COUNTER_KEY, 5);
    InAppReviewManager::Instance()->RequestReview();
    EXPECT_EQ(Counter(), 6);
    EXPECT_FALSE(LogContains("RequestReview fail with"));  // the answer comes later
    Step(2);
    EXPECT_TRUE(LogContains("RequestReview fail with ServiceUnavailable"));

    kovra::Review::SetService(nullptr);  // no service at all: counted, logged, nothing else
    InAppReviewManager::Instance()->RequestReview();
    EXPECT_EQ(Counter(), 7);
    // One line from the failing service and one from having none. No step runs before this check,
    // so the second is logged inside the call.
    EXPECT_EQ(LogCount("RequestReview fail with ServiceUnavailable"), 2u);
}

TEST_F(Review, TheQuotaAllowsOnceIn30DaysAndThreeTimesIn365) {
    // Asked every day for two years: shown on days 0, 30, 60, then not until day 365.
    std::vector<int> shownDays;
    const int64_t start = now;
    for (int day = 0; day < 730; ++day) {
        now = start + day * DAY;
        size_t before = Shown();
        RequestNow();
        if (Shown() > before) shownDays.push_back(day);
    }
    // Both limits show here. After day 60 three showings fill the year until day 0 drops out at
    // day 365; day 30 then drops out at 395 and day 60 at 425. The next slot would be day 730,
    // just past the loop.
    EXPECT_EQ(shownDays, (std::vector<int>{0, 30, 60, 365, 395, 425}));
    EXPECT_EQ(LogCount("Review: asked recently"), 730u - shownDays.size());
}

TEST_F(Review, ADamagedQuotaFileIsReportedAndStartsAfresh) {
    WriteFile(quotaFile, "{not json");
    RequestNow();
    EXPECT_EQ(Shown(), 1u);
    EXPECT_TRUE(LogContains("review_quota.json is damaged"));
    // A fresh ReviewQuota reads the file again, so this proves that the damaged content was
    // replaced on disk by the one new showing.
    EXPECT_EQ(ReviewQuota(quotaFile).ShownTimes(), std::vector<int64_t>{now});
}

TEST_F(Review, TheWindowedDialogOpensTheStoreOnlyForFourOrFiveStars) {
    Install(/*headless=*/false);
    for (int stars = 1; stars <= 5; ++stars) {
        SCOPED_TRACE(stars);
        // The clock stands still in this loop, so without removing the file the 30-day limit would
        // block every dialog after the first.
        std::remove(quotaFile.c_str());
        logLines.clear();
        RequestNow();
        Object* dialog = FindObject(ReviewDialog::OBJECT_NAME);
        ASSERT_NE(dialog, nullptr);
        Object* star = FindObject("ReviewStar" + std::to_string(stars));
        ASSERT_NE(star, nullptr);
        star->GetComponent<Button>()->Click();
        Step();
        EXPECT_EQ(FindObject(ReviewDialog::OBJECT_NAME), nullptr);
        EXPECT_EQ(LogContains(STORE), stars >= 4);
    }
    // "NOT NOW" closes it and opens nothing.
    std::remove(quotaFile.c_str());
    // Drops the store line left by the five-star pass, which would otherwise fail the last check.
    logLines.clear();
    RequestNow();
    FindObject("ReviewNotNow")->GetComponent<Button>()->Click();
    Step();
    EXPECT_EQ(FindObject(ReviewDialog::OBJECT_NAME), nullptr);
    EXPECT_FALSE(LogContains(STORE));
}

TEST_F(Review, TheDialogIsModalAboveTheGamesMenus) {
    // A game menu with a full-screen button, as a result screen has.
    Object* canvas = CreateObject("GameCanvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Object* button = CreateObject("GameButton", canvas);
    auto* rect = button->AddComponent<RectTransform>();
    // Anchors at opposite corners with no extra size stretch the button over the whole canvas.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    button->AddComponent<Image>();
    button->AddComponent<Button>();
    Step();
    Vec2 corner{5, 5};  // outside the dialog's box, inside its dimmed backdrop
    // Confirms that the game's button takes this point first; otherwise the later hit would not
    // prove that the dialog covers it.
    EXPECT_EQ(Ui::HitTest(corner), button);
    Install(/*headless=*/false);
    RequestNow();
    Object* hit = Ui::HitTest(corner);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->IsChildOf(FindObject(ReviewDialog::OBJECT_NAME))) << hit->Name();
}

TEST_F(Review, AReviewObjectLaunchesOnceAndOnlyOnItsOwnClient) {
    auto a = kovra::Review::CreateClient();
    auto b = kovra::Review::CreateClient();
    ReviewInfo info{};
    a->RequestReviewFlow([&](ReviewErrorCode e, ReviewInfo i) {
        EXPECT_EQ(e, ReviewErrorCode::NoError);
        info = i;
    });
    Step();
    // A nonzero id shows that the callback ran during the step and filled in info.
    ASSERT_NE(info.id, 0u);
    b->LaunchReviewFlow(info, nullptr);
    EXPECT_EQ(Shown(), 0u);
    a->LaunchReviewFlow(info, nullptr);
    EXPECT_EQ(Shown(), 1u);
    // Moves past both the 30-day and the 365-day window, so the quota cannot be what refuses the
    // second launch.
    now += 400 * DAY;
    a->LaunchReviewFlow(info, nullptr);  // used up
    EXPECT_EQ(Shown(), 1u);
    // One refusal for the other client's attempt and one for the reuse.
    EXPECT_EQ(LogCount("did not hand out"), 2u);
}

}  // namespace
}  // namespace kovra::test
