/*
 * Drives StatManager through start-up, value reads and event logging against a RecordingCloud that
 * keeps what it is sent. Start() takes a test to the point where the dependency check and the
 * fetch have been answered, so a test that needs another start-up outcome sets it on the cloud
 * before that. Results are then read from four places: StatManager's getters and flags, the
 * cloud's records, the captured log lines and PreferenceStore.
 */
#include <climits>
#include <set>

#include "KovraSDK/StatManager/StatManagerConstants.h"
#include "SdkWorld.h"

namespace kovra::test {
namespace {

// The facade over recording cloud services, started the way the services root starts it.
class StatManagerTest : public SdkWorld {
protected:
    void BeforeStart() override {
        SdkWorld::BeforeStart();  // then its cloud services are replaced by answering ones
        auto recorder = std::make_unique<RecordingCloud>();
        // The raw pointer is taken before the move, as the recorder is handed over on the next
        // line; the tests use it to set outcomes and read records.
        cloud = recorder.get();
        Cloud::Install(std::move(recorder));
    }
    // The repository's config: the setting defaults come from there.
    std::string ContentRoot() const override { return KOVRA_SOURCE_DIR "/content"; }

    StatManager* Start() {
        Step();
        StatManager* stats = StatManager::Instance();
        stats->MyStart();
        Step(2);  // dependency check, then the fetch, each answered on the next frame
        return stats;
    }
    // Returns the text of the log lines at index first and later, whatever their level, in the
    // order logged; a first at or past the end gives an empty list.
    std::vector<std::string> InfoLinesFrom(size_t first) const {
        std::vector<std::string> lines;
        for (size_t i = first; i < logLines.size(); ++i) lines.push_back(logLines[i].second);
        return lines;
    }
};

TEST_F(StatManagerTest, ReadsFollowTheirParsingRules) {
    StatManager* stats = Start();
    ASSERT_TRUE(stats->remoteFetched);
    struct Case {
        const char* text;
        int asInt;
        bool asBool;
    };
    // White space around a number is skipped, but what remains must be one whole decimal int:
    // "1.5", "7 7" and "0x10" give 0, and so do values one past INT_MAX or INT_MIN. The boolean is
    // true for the exact text "1" alone, so "01" and " 1" read as the integer 1 and still as
    // false.
    const Case cases[] = {
        {"7", 7, false},
        {" 7 ", 7, false},
        {"\t-3\n", -3, false},
        {"+4", 4, false},
        {"1", 1, true},
        {"01", 1, false},
        {" 1", 1, false},
        {"true", 0, false},
        {"0", 0, false},
        {"", 0, false},
        {" ", 0, false},
        {"word", 0, false},
        {"-", 0, false},
        {"1.5", 0, false},
        {"7 7", 0, false},
        {"0x10", 0, false},
        {"2147483647", INT_MAX, false},
        {"-2147483648", INT_MIN, false},
        {"2147483648", 0, false},
        {"-2147483649", 0, false},
        {"99999999999999999999", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        cloud->remote["probe"] = c.text;
        cloud->Activate();
        EXPECT_EQ(StatManager::GetValueStr("probe"), c.text);
        EXPECT_EQ(StatManager::GetValueInt("probe"), c.asInt);
        EXPECT_EQ(StatManager::GetValueBoolean("probe"), c.asBool);
    }
}

TEST_F(StatManagerTest, DefaultsAndUnregisteredKeys) {
    Start();
    EXPECT_EQ(StatManager::GetValueInt("ns_ad_click_protection_count"), 5);
    EXPECT_TRUE(StatManager::GetValueBoolean("ns_ad_banner_enabled"));  // the integer 1 reads as "1"
    EXPECT_EQ(StatManager::GetValueStr("ns_ad_banner_size"), "smart_banner");
    EXPECT_EQ(StatManager::GetValueStr("ns_game_unlock_level"), "1");
    EXPECT_EQ(StatManager::GetValueInt("ns_iaa_high_session"), 3);
    // Settings from content/config/remote_defaults.json: the list form with two items of weight "10".
    std::string multi = StatManager::GetValueStr("ns_game_cross_promotion_json_multi");
    EXPECT_NE(multi.find("\"Items\""), std::string::npos);
    EXPECT_EQ(StatManager::GetValueStr("ns_noti_title"), StatManagerConstants::RCVAL_NS_NOTI_TITLE);
    // Without this the comparison above would also pass if both sides were empty, which is how an
    // unregistered key reads.
    EXPECT_FALSE(StatManagerConstants::RCVAL_NS_NOTI_TITLE.empty());
    // Not registered, and no remote value: nothing at all.
    for (const char* key : {"ns_noti_message", "ns_more_popup_started_number", "ns_userprop_release", "no_such_key"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(StatManager::GetValueStr(key), "");
        EXPECT_EQ(StatManager::GetValueInt(key), 0);
        EXPECT_FALSE(StatManager::GetValueBoolean(key));
    }
    // A remote value wins over the default.
    cloud->remote["ns_ad_click_protection_count"] = "9";
    cloud->Activate();
    EXPECT_EQ(StatManager::GetValueInt("ns_ad_click_protection_count"), 9);
}

TEST_F(StatManagerTest, EveryKeyIsDeclaredOnceAndTheRegisteredOnesAreAdded) {
    const auto& keys = StatManagerConstants::Keys();
    // 46 declared keys less the 4 unregistered ones below leave the 42 that AddDefaults() must
    // add. A new key changes this count and one of the other two.
    EXPECT_EQ(keys.size(), 46u);
    std::vector<std::pair<std::string, std::string>> defaults;
    StatManagerConstants::AddDefaults(defaults);
    std::set<std::string> added;
    for (const auto& [k, v] : defaults) EXPECT_TRUE(added.insert(k).second) << k;
    std::set<std::string> unregistered;
    for (const auto& k : keys) {
        EXPECT_EQ(added.count(k.key), k.registered ? 1u : 0u) << k.key;
        if (!k.registered) unregistered.insert(k.key);
    }
    EXPECT_EQ(unregistered, (std::set<std::string>{"ns_ad_kovraads_app_parameter", "ns_more_popup_started_number",
                                                   "ns_noti_message", "ns_userprop_release"}));
    EXPECT_EQ(added.size(), 42u);
}

TEST_F(StatManagerTest, FetchOutcomesAndTheirLines) {
    using S = CloudLastFetchStatus;
    using R = CloudFetchFailureReason;
    struct Case {
        const char* name;
        CloudTaskStatus task;
        S status;
        R reason;
        std::vector<std::string> lines;  // after "Enabling data collection."
        bool fetched;
        int activations;
    };
    CloudTime when = CloudTime(std::chrono::seconds(1798000000));  // 2026-12-23 04:26:40 UTC
    // The last fetch's status decides whether data is loaded, not the task's own: a faulted task
    // with status Success still loads and activates. The task picks the first line, status and
    // reason the second, and Failure with reason None adds no second line.
    const Case cases[] = {
        {"completed",
         CloudTaskStatus::Completed,
         S::Success,
         R::None,
         {"Fetch completed successfully!", "Remote data loaded and ready (last fetch time 2026-12-23 04:26:40)."},
         true,
         1},
        {"faulted but the last fetch succeeded",
         CloudTaskStatus::Faulted,
         S::Success,
         R::None,
         {"Fetch encountered an error.", "Remote data loaded and ready (last fetch time 2026-12-23 04:26:40)."},
         true,
         1},
        {"throttled",
         CloudTaskStatus::Faulted,
         S::Failure,
         R::Throttled,
         {"Fetch encountered an error.", "Fetch throttled until 2026-12-23 04:26:40"},
         false,
         0},
        {"failed",
         CloudTaskStatus::Faulted,
         S::Failure,
         R::Error,
         {"Fetch encountered an error.", "Fetch failed for unknown reason"},
         false,
         0},
        {"failed, other reason",
         CloudTaskStatus::Faulted,
         S::Failure,
         R::None,
         {"Fetch encountered an error."},
         false,
         0},
        {"canceled while pending",
         CloudTaskStatus::Canceled,
         S::Pending,
         R::None,
         {"Fetch canceled.", "Latest Fetch call still pending."},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already set the world up once, so it is torn down first. Each case then starts
        // from fresh flags, counters and preferences, and the last world is left for gtest to tear
        // down.
        TearDown();
        SetUp();
        cloud->fetchOutcome = c.task;
        cloud->info = {c.status, c.reason, when, when};
        Step();
        // Taken just before MyStart(), because the comparison below is exact and must not see
        // lines logged while the world came up.
        size_t first = logLines.size();
        StatManager* stats = StatManager::Instance();
        stats->MyStart();
        Step(3);
        std::vector<std::string> expected = {"Enabling data collection."};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(InfoLinesFrom(first), expected);
        EXPECT_EQ(stats->remoteFetched, c.fetched);
        EXPECT_TRUE(stats->firebaseInitialized);
        EXPECT_TRUE(stats->firebaseSupported);
        EXPECT_TRUE(cloud->collecting);
        EXPECT_EQ(cloud->fetches, 1);
        EXPECT_EQ(cloud->activations, c.activations);
        EXPECT_EQ(PreferenceStore::GetInt("sessionCount"), 1);  // the high-session check ran once
    }
}

TEST_F(StatManagerTest, FailedDependencyCheckStopsStartUp) {
    cloud->dependency = CloudDependencyStatus::UnavailableValuesFile;
    StatManager* stats = Start();
    Step(60 * 11);  // the splash would have waited out its limit by now
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"Could not resolve all Firebase dependencies: "
                                                     "UnavailableValuesFile; the in-app defaults serve"});
    EXPECT_EQ(cloud->fetches, 0);
    EXPECT_FALSE(stats->remoteFetched);
    // Initialized means here that the check was answered, not that it passed; firebaseSupported
    // carries the result.
    EXPECT_TRUE(stats->firebaseInitialized);
    EXPECT_FALSE(stats->firebaseSupported);
    // A failed check leaves the session uncounted, while a failed fetch still counts it, as
    // FetchOutcomesAndTheirLines shows.
    EXPECT_FALSE(PreferenceStore::HasKey("sessionCount"));
    EXPECT_TRUE(cloud->events.empty());
    // The in-app defaults were registered all the same.
    EXPECT_EQ(StatManager::GetValueInt("ns_ad_click_protection_count"),
              StatManagerConstants::RCVAL_NS_AD_CLICK_PROTECT_COUNT);
}

TEST_F(StatManagerTest, HighSessionCountsFourStarts) {
    // The threshold is the default of 3. The third start brings the count to 3, sends the event
    // and sets the Sent key; on the fourth the count stays at 3 and nothing more is sent.
    const int expectedCount[] = {1, 2, 3, 3};
    const size_t expectedEvents[] = {0, 0, 1, 0};
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start + 1);
        if (start > 0) Restart();
        Start();
        EXPECT_EQ(PreferenceStore::GetInt("sessionCount"), expectedCount[start]);
        // The events of earlier starts are gone after Restart(), so each figure is for one start
        // only: 0 on the fourth, not 1.
        EXPECT_EQ(cloud->Count("ns_iaa_high_session"), expectedEvents[start]);
        EXPECT_EQ(PreferenceStore::HasKey("ns_iaa_high_sessionSent"), start >= 2);
        PreferenceStore::Save();
    }
}

TEST_F(StatManagerTest, RaisedSessionThresholdOnlyCountsOn) {
    // With 5 activated before start-up, the third start, which would reach the default of 3, must
    // send nothing.
    cloud->remote["ns_iaa_high_session"] = "5";
    cloud->Activate();
    for (int start = 0; start < 3; ++start) {
        if (start > 0) {
            // The remote value does not outlast Restart(), so it is set again before Start() runs
            // the session check.
            Restart();
            cloud->remote["ns_iaa_high_session"] = "5";
            cloud->Activate();
        }
        Start();
    }
    EXPECT_EQ(PreferenceStore::GetInt("sessionCount"), 3);
    EXPECT_EQ(cloud->Count("ns_iaa_high_session"), 0u);
}

TEST_F(StatManagerTest, HighLevelFiresOnceAtItsThreshold) {
    StatManager* stats = Start();
    struct Case {
        int level;
        bool isWin;
        size_t highEvents;
    };
    // Level 4 lies under the threshold; 5 reaches it and fires although the level was not won; 6
    // and the second 5 come after the event was sent and add none.
    const Case cases[] = {{4, true, 0}, {5, false, 1}, {6, true, 1}, {5, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        stats->LogFinishLevel("2", c.level, c.isWin);
        EXPECT_EQ(cloud->events.back().rfind("ns_", 0), 0u);
        EXPECT_EQ(cloud->Count("ns_iaa_high_level"), c.highEvents);
        EXPECT_EQ(PreferenceStore::HasKey("ns_iaa_high_levelSent"), c.highEvents > 0);
    }
    // The level value is the first argument times 1000 plus the level: "2" and 4 give 2004.
    EXPECT_EQ(cloud->Count("ns_game_end_level level=2004"), 1u);
    EXPECT_EQ(cloud->Count("ns_game_end_level level=2005"), 2u);  // the same event, win or not
    EXPECT_EQ(LogCount("LogSimpleEvent ns_iaa_high_level"), 1u);
}

TEST_F(StatManagerTest, LogOperationsAndTheirLines) {
    StatManager* stats = Start();
    cloud->events.clear();
    size_t first = logLines.size();
    stats->LogSelectLevel("1", 0);
    stats->LogSelectLevel("5", 42);
    stats->LogSimpleEvent("ns_ad_click");
    stats->LogNormalEvent("ns_ad_show_rewarded", "location", "TrialPlay");
    // The two phase calls and SendTenjinEvent() leave neither an event nor a log line, which the
    // exact lists below confirm.
    stats->LogStartPhase(1, 2);
    stats->LogEndPhase(1, 2);
    stats->SendTenjinEvent("x");
    EXPECT_EQ(cloud->events,
              (std::vector<std::string>{"ns_game_start_level level=1000", "ns_game_start_level level=5042",
                                        "ns_ad_click", "ns_ad_show_rewarded item_id=TrialPlay"}));
    // The line keeps the caller's key, location, while the event carries the value under item_id;
    // LogSelectLevel() adds no line.
    EXPECT_EQ(InfoLinesFrom(first),
              (std::vector<std::string>{"LogSimpleEvent ns_ad_click",
                                        "LogSimpleEvent ns_ad_show_rewarded key=location, val=TrialPlay"}));
}

}  // namespace
}  // namespace kovra::test
