/*
 * Runs events through the cloud services' logging call and then checks what was stored in the
 * queue's database or what reached a loopback collector. The local tests log, make the services
 * commit by removing them or calling CommitNow, and reopen analytics.db with a store of their own.
 * The Delivery tests point the HTTP backend at a server whose handler fills mutex-guarded lists on
 * its own threads, while the test steps frames until enough has arrived. The crash test starts
 * this same binary again as a child, kills it and reads the database it left.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <set>

#include "CloudWorld.h"
#include "backends/cloud/AnalyticsListing.h"
#include "backends/cloud/AnalyticsStore.h"
#include "backends/cloud/LocalCloudServices.h"

// POSIX has programs declare this themselves; the crash test copies it so that the child inherits
// the environment.
extern char** environ;

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

// Reads through a separate store that is closed again on return. Events still gathered in memory
// are not seen, so callers first remove the services, call CommitNow or, in the crash test, wait
// out the commit interval.
std::vector<StoredEvent> StoredEvents(const fs::path& folder) {
    AnalyticsStore store;
    EXPECT_TRUE(store.Open((folder / "analytics.db").string(), true));
    return store.All();
}

class Analytics : public CloudWorld {};

TEST_F(Analytics, EventsAreKeptWithTheirParametersTimeAndIds) {
    Install();
    // A lower bound for the stored times: no event may be stamped earlier than this.
    auto before = std::chrono::system_clock::now();
    CloudServices& cloud = Cloud::Services();
    cloud.LogEvent("ns_config_success");
    cloud.LogEvent("ns_game_start_level", CloudServices::PARAMETER_LEVEL, "3007");
    // Quote, backslash and newline have to survive the escaping, and a parameter with an empty
    // value has to be kept, not dropped.
    cloud.LogEvent("odd", {{"quote", "a\"b\\c\n"}, {"empty", ""}});
    Cloud::Install(nullptr);  // a clean exit commits what has gathered

    std::vector<StoredEvent> events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "ns_config_success");
    EXPECT_EQ(events[0].parametersJson, "{}");
    EXPECT_EQ(events[1].parametersJson, R"({"level":"3007"})");
    EXPECT_EQ(events[2].parametersJson, R"({"quote":"a\"b\\c\n","empty":""})");
    // A set drops duplicates, so a size of 3 after three inserts proves the ids distinct.
    std::set<std::string> ids;
    for (const auto& e : events) {
        ids.insert(e.eventId);
        EXPECT_FALSE(e.sent);
        EXPECT_EQ(e.appVersion, "1.0.0");
        EXPECT_EQ(e.sessionId, events[0].sessionId);
        EXPECT_GE(e.timeUnixNs,
                  std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count());
    }
    EXPECT_EQ(ids.size(), 3u);

    EXPECT_EQ(AnalyticsEventLines({events[1]}),
              UtcTimeText(events[1].timeUnixNs) + " ns_game_start_level level=3007 (queued)\n");
    // Parsing the export again checks that the escaped text comes back as logged, which comparing
    // strings alone would not show.
    JsonResult json = JsonValue::Parse(AnalyticsEventJson(events));
    ASSERT_TRUE(json && json.value->Size() == 3u);
    EXPECT_EQ((*json.value)[2]["parameters"].GetString("quote"), "a\"b\\c\n");
    EXPECT_EQ((*json.value)[0].GetString("state"), "queued");

    // A second session adds to the same queue with ids of its own.
    Restart();
    // The data folder still holds the first session's three events, so the new one is the fourth,
    // at index 3.
    Install();
    Cloud::Services().LogEvent("ns_config_success");
    Cloud::Install(nullptr);
    events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_NE(events[3].sessionId, events[0].sessionId);
    EXPECT_EQ(ids.count(events[3].eventId), 0u);
}

TEST_F(Analytics, TheCapDropsTheOldestCountedAndLogged) {
    // With e0 to e24 logged and room for 10, the 15 oldest go and e15 to e24 remain.
    auto* services = Install(R"({"queueCap": 10})");
    for (int i = 0; i < 25; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'e');
        Cloud::Services().LogEvent(name);
    }
    services->CommitNow();
    std::vector<StoredEvent> events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events.front().name, "e15");
    EXPECT_EQ(events.back().name, "e24");
    // The message gives the number dropped this time and the running total; they are equal because
    // this is the first drop.
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{
                                "Analytics: the queue holds at most 10 events; dropped the 15 oldest (15 in all)"});
}

TEST_F(Analytics, ADamagedQueueIsSetAsideAndANewOneStarts) {
    WriteFile(dataFolder / "analytics.db", std::string(4096, 'x'));
    Install();
    Cloud::Services().LogEvent("after");
    Cloud::Install(nullptr);
    std::vector<StoredEvent> events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "after");
    // Each file whose name starts with the prefix adds 1, since rfind from position 0 only matches
    // at the start. The damaged file must be kept under a new name, exactly once.
    int asides = 0;
    for (const auto& e : fs::directory_iterator(dataFolder))
        asides += e.path().filename().string().rfind("analytics.db.damaged-", 0) == 0;
    EXPECT_EQ(asides, 1);
    ASSERT_EQ(ErrorLines().size(), 1u);
    EXPECT_NE(ErrorLines()[0].find("set aside"), std::string::npos);
}

// A loopback OpenTelemetry collector that can refuse for a while.
class Delivery : public CloudWorld {
protected:
    void SetUp() override {
        CloudWorld::SetUp();
        http.server.Post("/v1/logs",
                         [this](const httplib::Request& req, httplib::Response& res) { Collect(req, res); });
        http.Start();
    }
    // The services go first, while the collector still answers, because removing them flushes
    // queued events. Only then can the server stop, after which no handler touches the members.
    void TearDown() override {
        Cloud::Install(nullptr);
        http.Stop();
        CloudWorld::TearDown();
    }
    // The collector: refuses while `refusals` lasts, else takes the batch's event ids.
    void Collect(const httplib::Request& req, httplib::Response& res) {
        // fetch_sub returns the value before the subtraction: with refusals at 2, the first two
        // requests see 2 and 1 and get 503, the third sees 0 and is taken. Later requests push it
        // below zero, which still means accept.
        if (refusals.fetch_sub(1) > 0) {
            res.status = 503;
            return;
        }
        JsonResult body = JsonValue::Parse(req.body);
        if (!body) {
            res.status = 400;
            return;
        }
        // Only the first resource and its first scope are read; records in further ones would
        // count as lost.
        const JsonValue& resource = (*body.value)["resourceLogs"][size_t{0}];
        const JsonValue& records = resource["scopeLogs"][size_t{0}]["logRecords"];
        // Handlers run on the server's threads while the test reads the lists, so everything from
        // here on is under the lock.
        std::lock_guard<std::mutex> lock(mutex);
        ++batches;
        maxBatch = std::max(maxBatch, records.Size());
        for (const JsonValue& r : records.Items()) {
            // A record without a level parameter adds to ids but not to levels, so the two lists
            // match in length only when each event carries one.
            for (const JsonValue& a : r["attributes"].Items()) {
                if (a.GetString("key") == "event.id") ids.push_back(a["value"].GetString("stringValue"));
                if (a.GetString("key") == "event.param.level") levels.push_back(a["value"].GetString("stringValue"));
            }
            names.push_back(r["body"].GetString("stringValue"));
        }
        res.status = 200;
    }
    QueuedCloudServices* InstallHttp() {
        http.server.Get("/config", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        // analyticsUrl is the server's base address, while the collector's route is /v1/logs: the
        // backend adds that path itself.
        auto* s = Install(R"({"backend": "http", "remoteConfigUrl": ")" + http.Url("/config") +
                          R"(", "analyticsUrl": ")" + http.Url("") + "\"}");
        // Without this the events stay queued, as NothingLeavesBeforeCollectionIsEnabled shows.
        Cloud::Services().SetAnalyticsCollectionEnabled(true);
        return s;
    }
    size_t Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return ids.size();
    }

    LoopbackServer http;
    std::atomic<int> refusals{0};
    std::mutex mutex;
    std::vector<std::string> ids, names, levels;  // guarded by mutex
    size_t batches = 0, maxBatch = 0;
};

TEST_F(Delivery, EventsArriveOnceTheCollectorIsBackWithNoneLostOrRepeated) {
    // Set before the services exist, so that even their first upload is refused.
    refusals = 2;
    InstallHttp();
    constexpr int N = 1200;
    for (int i = 0; i < N; ++i)
        Cloud::Services().LogEvent("ns_game_start_level", CloudServices::PARAMETER_LEVEL, std::to_string(i));
    // Received counts repeats too, so this only waits; the exact checks follow once the services
    // are gone and nothing more can arrive.
    ASSERT_TRUE(StepUntil([&] { return Received() >= N; }));
    Cloud::Install(nullptr);

    // Taken only after the wait: Received locks the same mutex, which is not recursive.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ids.size(), static_cast<size_t>(N));
    // N entries in all and N distinct ones together mean that none was lost and none repeated.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), static_cast<size_t>(N));
    ASSERT_EQ(levels.size(), static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) EXPECT_EQ(levels[i], std::to_string(i));
    // With at most 500 events a batch, 1200 need at least three, for example 500, 500 and 200.
    EXPECT_LE(maxBatch, 500u);
    EXPECT_GE(batches, 3u);
    // Both refusals were logged once as a failure streak; the queue holds nothing undelivered.
    EXPECT_EQ(ErrorLines().size(), 1u);
    EXPECT_TRUE(LogContains("works again after 2 failed attempts"));
    std::vector<StoredEvent> kept = StoredEvents(dataFolder);
    EXPECT_EQ(kept.size(), static_cast<size_t>(AnalyticsStore::SENT_KEPT));  // the newest delivered, kept to look at
    for (const auto& e : kept) EXPECT_TRUE(e.sent);
}

// The collector is not listening at all at first (connections refused), then starts on its port.
TEST_F(Delivery, ACollectorThatWasNotRunningGetsEverythingOnceItStarts) {
    // Read before the stop, because the second server has to come up on the port the services were
    // already given.
    int port = http.Port();
    http.Stop();
    InstallHttp();
    for (int i = 0; i < 30; ++i)
        Cloud::Services().LogEvent("while_down", CloudServices::PARAMETER_LEVEL, std::to_string(i));
    // Waits for a logged failure, so the collector is known to have been missed at least once
    // before it starts.
    ASSERT_TRUE(StepUntil([&] { return LogContains("Analytics: delivery to "); }));
    EXPECT_NE(ErrorLines().back().find("the events stay queued"), std::string::npos) << ErrorLines().back();
    LoopbackServer back;
    back.server.Post("/v1/logs", [this](const httplib::Request& req, httplib::Response& res) { Collect(req, res); });
    // Another process may have taken the port in between; that says nothing about the services, so
    // the test is skipped, not failed.
    if (!back.StartOn(port)) GTEST_SKIP() << "port " << port << " was taken meanwhile";
    ASSERT_TRUE(StepUntil([&] { return Received() >= 30; }));
    Cloud::Install(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 30u);
    EXPECT_EQ(levels.front(), "0");
    EXPECT_EQ(levels.back(), "29");
}

TEST_F(Delivery, CleanExitFlushesWhatWasJustLogged) {
    InstallHttp();
    for (int i = 0; i < 10; ++i) Cloud::Services().LogEvent("late");
    // No frame is stepped and nothing waits after the logging, so removing the services must
    // itself deliver all ten before it returns.
    Cloud::Install(nullptr);
    EXPECT_EQ(Received(), 10u);
}

TEST_F(Delivery, NothingLeavesBeforeCollectionIsEnabled) {
    InstallHttp();
    // Undoes the enabling done by InstallHttp.
    Cloud::Services().SetAnalyticsCollectionEnabled(false);
    Cloud::Services().LogEvent("private");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past a commit and an upload tick
    EXPECT_EQ(Received(), 0u);
    Cloud::Services().SetAnalyticsCollectionEnabled(true);
    // The event logged while collection was off was held back, not discarded: it goes out once
    // collection is on.
    ASSERT_TRUE(StepUntil([&] { return Received() == 1; }));
}

// Child side of the crash test: logs, waits past the commit interval, logs again and reports.
TEST(AnalyticsCrashChild, LogThenWait) {
    // In an ordinary run the variable is unset and the test skips itself; only the parent sets it.
    const char* folder = std::getenv("KOVRA_CRASH_CHILD_DIR");
    if (!folder) GTEST_SKIP() << "run by AnalyticsCrash only";
    CloudSettings settings;
    settings.dataFolder = folder;
    settings.appVersion = "1.0.0";
    settings.valuesFile = std::string(folder) + "/none.json";
    // Made directly, with no world and no frames stepped, so the commit has to happen without
    // either.
    LocalCloudServices services(settings);
    for (int i = 0; i < 50; ++i) services.LogEvent("old" + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // twice the promised commit interval
    for (int i = 0; i < 5; ++i) services.LogEvent("fresh");
    std::fputs("logged\n", stdout);
    // Output to a pipe is buffered in full, so without the flush the parent would not see the
    // marker while this process sleeps.
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(30));  // killed long before
}

TEST(AnalyticsCrash, EventsOlderThanTheCommitIntervalSurviveSigkill) {
    fs::path folder = fs::temp_directory_path() / ("kovra-crash-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe; it has no use for the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The running test binary itself, started again with a filter that selects the child test
    // alone.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=AnalyticsCrashChild.LogThenWait";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("KOVRA_CRASH_CHILD_DIR=" + folder.string());
    // Pointers are taken only once env is complete: a later push_back could move the strings and
    // leave them dangling. The list must end in a null pointer.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent has closed its own write end, so read returns 0 if the child dies early, and the
    // loop ends instead of blocking.
    std::string out;
    char buf[256];
    // The test framework prints its own lines first and a read may split the marker, so the output
    // is gathered and searched as a whole.
    while (out.find("logged\n") == std::string::npos) {
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_NE(out.find("logged"), std::string::npos) << out;
    // Proves that the child was ended by the signal and did not exit cleanly, which would have
    // committed its events anyway.
    EXPECT_TRUE(WIFSIGNALED(status));

    std::vector<StoredEvent> events = StoredEvents(folder);
    // At least 50, not exactly: the five "fresh" events were logged just before the kill and may
    // or may not have been committed.
    ASSERT_GE(events.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(events[static_cast<size_t>(i)].name, "old" + std::to_string(i));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kovra::test
