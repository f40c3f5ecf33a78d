/*
 * Tests the analytics queue from a logged event through its database file to a loopback collector,
 * and what becomes of events when the process is killed. Tests log through the installed services,
 * then either commit or uninstall them before the stored rows are read back from analytics.db. The
 * delivery tests share one collector, whose handler runs on the server's threads, so its scripted
 * answers and recorded ids pass between threads under a mutex. The crash test runs this same
 * binary again as a child process and kills it.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "CloudWorld.h"
#include "backends/cloud/AnalyticsListing.h"
#include "backends/cloud/AnalyticsStore.h"
#include "backends/cloud/LocalCloudServices.h"

extern char** environ;

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

// Reads the queue back from disk through a store of its own, so callers must first have made the
// events durable, by CommitNow or by uninstalling the services.
std::vector<StoredEvent> StoredEvents(const fs::path& folder) {
    AnalyticsStore store;
    EXPECT_TRUE(store.Open((folder / "analytics.db").string(), true));
    return store.All();
}

class Analytics : public CloudWorld {};

TEST_F(Analytics, EventsAreKeptWithTheirParametersTimeAndIds) {
    Install();
    // Taken before the first LogEvent, so it is a lower bound for every event time checked below.
    auto before = std::chrono::system_clock::now();
    CloudServices& cloud = Cloud::Services();
    cloud.LogEvent("ns_config_success");
    cloud.LogEvent("ns_game_start_level", CloudServices::PARAMETER_LEVEL, "3007");
    cloud.LogEvent("odd", {{"quote", "a\"b\\c\n"}, {"empty", ""}});
    Cloud::Install(nullptr);  // a clean exit commits what has gathered

    std::vector<StoredEvent> events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "ns_config_success");
    EXPECT_EQ(events[0].parametersJson, "{}");
    EXPECT_EQ(events[1].parametersJson, R"({"level":"3007"})");
    // The quote, the backslash and the newline each come back as a JSON escape, and "quote" still
    // precedes "empty", so parameters keep the order they were given in rather than being sorted.
    EXPECT_EQ(events[2].parametersJson, R"({"quote":"a\"b\\c\n","empty":""})");
    std::set<std::string> ids;
    for (const auto& e : events) {
        ids.insert(e.eventId);
        EXPECT_FALSE(e.sent);
        EXPECT_EQ(e.appVersion, "1.0.0");
        // One run of the services is one session: the three events must share a session id while
        // their event ids all differ, which the set's size of 3 shows.
        EXPECT_EQ(e.sessionId, events[0].sessionId);
        EXPECT_GE(e.timeUnixNs,
                  std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count());
    }
    EXPECT_EQ(ids.size(), 3u);

    EXPECT_EQ(AnalyticsEventLines({events[1]}),
              UtcTimeText(events[1].timeUnixNs) + " ns_game_start_level level=3007 (queued)\n");
    JsonResult json = JsonValue::Parse(AnalyticsEventJson(events));
    ASSERT_TRUE(json && json.value->Size() == 3u);
    // Parsing undoes the escaping, so the exported JSON must give back the exact text that was
    // logged.
    EXPECT_EQ((*json.value)[2]["parameters"].GetString("quote"), "a\"b\\c\n");
    EXPECT_EQ((*json.value)[0].GetString("state"), "queued");

    // A second session adds to the same queue with ids of its own.
    Restart();
    // The data folder is kept over the restart, so the three events from before are still in the
    // queue and the new one becomes the fourth.
    Install();
    Cloud::Services().LogEvent("ns_config_success");
    Cloud::Install(nullptr);
    events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_NE(events[3].sessionId, events[0].sessionId);
    // The set still holds only the first session's ids, so a count of 0 means the new id repeats
    // none of them.
    EXPECT_EQ(ids.count(events[3].eventId), 0u);
}

// With a cap of 10, logging e0 to e24 leaves 25 - 10 = 15 too many: e0 to e14 go and e15 to e24
// stay. The drop is reported in a single line, not one for each event.
TEST_F(Analytics, TheCapDropsTheOldestCountedAndLogged) {
    auto* services = Install(R"({"queueCap": 10})");
    for (int i = 0; i < 25; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'e');
        Cloud::Services().LogEvent(name);
    }
    // Commits without uninstalling, so the file can be read while the services still run.
    services->CommitNow();
    std::vector<StoredEvent> events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events.front().name, "e15");
    EXPECT_EQ(events.back().name, "e24");
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{
                                "Analytics: the queue holds at most 10 events; dropped the 15 oldest (15 in all)"});
}

// Offline for long on a small volume: the queue's file keeps to its room (here 64 KiB) instead of
// growing until the settings can no longer be saved; the oldest go, counted and logged, and
// delivered events (kept only to look at) go before undelivered ones.
TEST_F(Analytics, TheQueueFileKeepsToItsRoomDeliveredEventsFirst) {
    auto* services = Install(R"({"queueBytes": 65536})");
    for (int i = 0; i < 3000; ++i) {  // about 450 KB of events unbounded
        Cloud::Services().LogEvent("ns_game_end_level", CloudServices::PARAMETER_LEVEL, std::to_string(1000 + i));
        // A commit after every 100 events makes 30 commits in all, so the room is enforced while
        // the file grows and not just once at the end.
        if (i % 100 == 99) services->CommitNow();
    }
    Cloud::Install(nullptr);
    // The limit checked is 96 KiB for a room of 64 KiB, which leaves 32 KiB of slack for the
    // file's size on disk.
    EXPECT_LE(fs::file_size(dataFolder / "analytics.db"), 96u << 10);
    std::vector<StoredEvent> events = StoredEvents(dataFolder);
    ASSERT_FALSE(events.empty());
    // Levels run from 1000 to 1000 + 2999, so 3999 belongs to the last event logged.
    EXPECT_EQ(events.back().parametersJson, R"({"level":"3999"})") << "the newest are kept";
    std::vector<std::string> errors = ErrorLines();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("keeps to 64 KiB on this volume"), std::string::npos) << errors.back();

    // 600 events, the older half delivered; then a room of two thirds of the file: about a third
    // of the events must go, all of them delivered ones.
    AnalyticsStore store;
    ASSERT_TRUE(store.Open((dataFolder / "room.db").string()));
    std::vector<StoredEvent> batch(600, events.back());
    // The batch is 600 copies of one event, so each copy needs an event id of its own to be a
    // separate event.
    for (size_t i = 0; i < batch.size(); ++i) batch[i].eventId = "room-" + std::to_string(i);
    ASSERT_TRUE(store.Append(batch, 100000).ok);
    std::vector<StoredEvent> all = store.All();
    // MarkSent takes a first and a last sequence number. Rows 0 to 299 are marked, which leaves
    // 300 undelivered; the numbers are read back from the store rather than assumed.
    ASSERT_TRUE(store.MarkSent(all.front().seq, all[299].seq));
    const auto size = static_cast<int64_t>(fs::file_size(dataFolder / "room.db"));
    AnalyticsStore::Appended appended = store.Append({events.back()}, 100000, size * 2 / 3);
    ASSERT_TRUE(appended.ok);
    EXPECT_EQ(appended.overBytes, 0) << "delivered events made the room";
    // The 300 undelivered events plus the one just appended; a lower count would mean that an
    // undelivered event was dropped while delivered ones could still go.
    EXPECT_EQ(store.UnsentCount(), 301);
    // Of 601 events about 200 should go, leaving about 400; 450 leaves a margin because space is
    // not freed event by event.
    EXPECT_LT(store.All().size(), 450u) << "about a third went";
}

TEST_F(Analytics, ADamagedQueueIsSetAsideAndANewOneStarts) {
    // 4096 bytes of x stand where the database should be, so the services meet a file that exists
    // but cannot be opened as a queue.
    WriteFile(dataFolder / "analytics.db", std::string(4096, 'x'));
    Install();
    Cloud::Services().LogEvent("after");
    Cloud::Install(nullptr);
    std::vector<StoredEvent> events = StoredEvents(dataFolder);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "after");
    // Counts the files whose name begins with the set-aside prefix: rfind with position 0 matches
    // only at the start, and each match adds 1. The suffix after the prefix is left unchecked.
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
        // The target of the scripted redirects. It accepts whatever comes, so the counter shows
        // whether a client followed one.
        http.server.Post("/elsewhere/v1/logs", [this](const httplib::Request&, httplib::Response& res) {
            ++redirectedTo;
            res.status = 200;
        });
        http.server.Get("/config", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        http.Start();
    }
    void TearDown() override {
        // The services go first, while the collector still listens, because uninstalling them
        // flushes the queue; stopping the server first would turn that flush into a failed
        // delivery.
        Cloud::Install(nullptr);
        http.Stop();
        CloudWorld::TearDown();
    }
    // The collector: refuses while `refusals` lasts, else takes the batch's event ids.
    void Collect(const httplib::Request& req, httplib::Response& res) {
        {
            // The lock covers the counters and the scripted answer only, and is taken again below
            // to record the batch, so the JSON is parsed without holding it.
            std::lock_guard<std::mutex> lock(mutex);
            ++requests;
            userAgent = req.get_header_value("User-Agent");
            lastBody = req.body;
            // A scripted answer is used up by one request. Any status but 200 ends the request
            // here with nothing recorded; a 200 sets its body and goes on, so its events are still
            // collected.
            if (!answers.empty()) {
                Answer a = answers.front();
                answers.pop_front();
                res.status = a.status;
                if (a.status >= 300 && a.status < 400) res.set_header("Location", http.Url("/elsewhere/v1/logs"));
                if (a.status != 200) return;
                if (!a.body.empty()) res.set_content(a.body, "application/json");
            }
        }
        // fetch_sub returns the value before the decrement: starting from 2, two requests see 2
        // and 1 and get 503, and the third sees 0 and is taken. Later requests push the counter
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
        const JsonValue& resource = (*body.value)["resourceLogs"][size_t{0}];
        const JsonValue& records = resource["scopeLogs"][size_t{0}]["logRecords"];
        std::lock_guard<std::mutex> lock(mutex);
        ++batches;
        maxBatch = std::max(maxBatch, records.Size());
        for (const JsonValue& r : records.Items()) {
            for (const JsonValue& a : r["attributes"].Items()) {
                if (a.GetString("key") == "event.id") ids.push_back(a["value"].GetString("stringValue"));
                // OTLP's JSON form writes 64-bit integers as strings, hence GetString on intValue.
                // A level sent under another type would not show up here as its number.
                if (a.GetString("key") == "event.param.level") levels.push_back(a["value"].GetString("intValue"));
            }
            names.push_back(r["body"].GetString("stringValue"));
        }
        res.status = 200;
    }
    // Points both addresses at the loopback server and turns collection on directly, since these
    // tests do not start the facade. The collector's address is given without a path; requests are
    // expected at /v1/logs.
    QueuedCloudServices* InstallHttp() {
        auto* s = Install(R"({"backend": "http", "remoteConfigUrl": ")" + http.Url("/config") +
                          R"(", "analyticsUrl": ")" + http.Url("") + "\"}");
        Cloud::Services().SetAnalyticsCollectionEnabled(true);
        return s;
    }
    size_t Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return ids.size();
    }

    size_t Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    // One scripted reply, taken from the front of the queue. The body matters only with status
    // 200.
    struct Answer {
        int status;
        std::string body;
    };
    LoopbackServer http;
    std::atomic<int> refusals{0};
    std::atomic<int> redirectedTo{0};
    std::deque<Answer> answers;  // guarded by mutex: given before the collector's own
    size_t requests = 0;         // guarded by mutex
    std::string userAgent, lastBody;
    std::mutex mutex;
    std::vector<std::string> ids, names, levels;  // guarded by mutex
    size_t batches = 0, maxBatch = 0;
};

// Two refusals come first, then 1200 events must arrive complete, without repeats and in the order
// they were logged. Batches hold at most 500 events, so at least three are needed, such as 500,
// 500 and 200.
TEST_F(Delivery, EventsArriveOnceTheCollectorIsBackWithNoneLostOrRepeated) {
    refusals = 2;
    InstallHttp();
    constexpr int N = 1200;
    for (int i = 0; i < N; ++i)
        Cloud::Services().LogEvent("ns_game_start_level", CloudServices::PARAMETER_LEVEL, std::to_string(i));
    ASSERT_TRUE(StepUntil([&] { return Received() >= N; }));
    Cloud::Install(nullptr);

    // The collector's records are guarded by the mutex even though the services are gone by now,
    // as the server itself still runs.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ids.size(), static_cast<size_t>(N));
    // The plain count shows that nothing was lost or added; the set of the same size shows that no
    // id came twice, so a refused batch was not partly recorded and then sent again.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), static_cast<size_t>(N));
    ASSERT_EQ(levels.size(), static_cast<size_t>(N));
    // Compares position by position, so a retry must not let later events overtake the refused
    // ones.
    for (int i = 0; i < N; ++i) EXPECT_EQ(levels[i], std::to_string(i));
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
    // The port is noted before the server stops, because the second server must listen at the
    // address the services were given.
    int port = http.Port();
    http.Stop();
    InstallHttp();
    for (int i = 0; i < 30; ++i)
        Cloud::Services().LogEvent("while_down", CloudServices::PARAMETER_LEVEL, std::to_string(i));
    // Waits for a delivery to fail before a collector exists; otherwise the events could simply
    // arrive at the first attempt and the retry would go untested.
    ASSERT_TRUE(StepUntil([&] { return LogContains("Analytics: delivery to "); }));
    EXPECT_NE(ErrorLines().back().find("the events stay queued"), std::string::npos) << ErrorLines().back();
    LoopbackServer back;
    // The second server hands its requests to the same Collect, so Received and the recorded lists
    // work as in the other tests.
    back.server.Post("/v1/logs", [this](const httplib::Request& req, httplib::Response& res) { Collect(req, res); });
    // Another process may take the freed port in between. That says nothing about delivery, so the
    // test is skipped rather than failed.
    if (!back.StartOn(port)) GTEST_SKIP() << "port " << port << " was taken meanwhile";
    ASSERT_TRUE(StepUntil([&] { return Received() >= 30; }));
    Cloud::Install(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 30u);
    EXPECT_EQ(levels.front(), "0");
    EXPECT_EQ(levels.back(), "29");
}

// No frames are stepped between logging and uninstalling, so the ten events can only count as
// received if Cloud::Install(nullptr) waits for their delivery.
TEST_F(Delivery, CleanExitFlushesWhatWasJustLogged) {
    InstallHttp();
    for (int i = 0; i < 10; ++i) Cloud::Services().LogEvent("late");
    Cloud::Install(nullptr);
    EXPECT_EQ(Received(), 10u);
}

TEST_F(Delivery, NothingLeavesBeforeCollectionIsEnabled) {
    InstallHttp();
    // InstallHttp has turned collection on, so it is turned off again before the event is logged.
    Cloud::Services().SetAnalyticsCollectionEnabled(false);
    Cloud::Services().LogEvent("private");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past a commit and an upload tick
    EXPECT_EQ(Received(), 0u);
    Cloud::Services().SetAnalyticsCollectionEnabled(true);
    // The event logged while collection was off was held, not discarded: enabling it later
    // delivers exactly that one.
    ASSERT_TRUE(StepUntil([&] { return Received() == 1; }));
}

// A status that says the batch will never be taken drops it with one error line and a count, and
// the events logged after it still go; a redirect is not followed and keeps the events.
TEST_F(Delivery, RefusedBatchesAreDroppedAndRedirectsKeepTheEvents) {
    struct Case {
        int status;
        bool kept;
    };
    // 400, 413 and 500 stand for refusals that drop the batch, 301 and 307 for redirects that keep
    // it. A 503, as used for the refusals above, is retried instead.
    for (Case c : {Case{400, false}, Case{413, false}, Case{500, false}, Case{301, true}, Case{307, true}}) {
        SCOPED_TRACE(c.status);
        // Calls the base class's versions on purpose: the world is renewed for each case while the
        // loopback server keeps running with its routes, so its records must be reset by hand.
        CloudWorld::TearDown();
        CloudWorld::SetUp();
        {
            std::lock_guard<std::mutex> lock(mutex);
            names.clear();
            requests = 0;
            answers.push_back({c.status, ""});
        }
        InstallHttp();
        for (int i = 0; i < 3; ++i) Cloud::Services().LogEvent("first", CloudServices::PARAMETER_LEVEL, "1");
        // Waits until the scripted answer has met the first events before logging "second";
        // otherwise "second" could share the refused batch and be dropped with it.
        ASSERT_TRUE(StepUntil([&] { return Requests() >= 1; }));
        Cloud::Services().LogEvent("second");
        ASSERT_TRUE(StepUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return std::count(names.begin(), names.end(), "second") == 1;
        }));
        Cloud::Install(nullptr);
        std::lock_guard<std::mutex> lock(mutex);
        // A kept batch arrives in full, its 3 events once each; a dropped one never reaches the
        // recorded names.
        EXPECT_EQ(std::count(names.begin(), names.end(), "first"), c.kept ? 3 : 0);
        EXPECT_EQ(redirectedTo.load(), 0);
        ASSERT_EQ(ErrorLines().size(), 1u);
        const std::string line = ErrorLines()[0];
        if (c.kept) {
            EXPECT_NE(line.find("redirected to \"" + http.Url("/elsewhere/v1/logs") + "\""), std::string::npos) << line;
            EXPECT_NE(line.find("the events stay queued"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find("status " + std::to_string(c.status) + "; 3 events dropped"), std::string::npos)
                << line;
        }
        // No row may be left waiting for delivery, whether its batch was redirected and sent later
        // or was dropped.
        for (const auto& e : StoredEvents(dataFolder)) EXPECT_TRUE(e.sent);
    }
}

// The records as a collector reads them: eventName, the version on the resource, numbers and
// booleans typed; a partial success is logged and not retried; an answer far over the small
// cap still counts as delivered.
TEST_F(Delivery, RecordsAreTypedAndPartialSuccessIsLogged) {
    // Queued before the services exist, so no request can be reading the list yet. The first batch
    // gets the partial success, the second 2 MiB of spaces.
    answers.push_back({200, R"({"partialSuccess":{"rejectedLogRecords":"1","errorMessage":"too old"}})"});
    answers.push_back({200, std::string(2 << 20, ' ')});
    InstallHttp();
    // The first three values become an integer, a double and a boolean. "007" and "1.50" stay
    // strings, because as numbers they would lose their zeros.
    Cloud::Services().LogEvent(
        "ns_level_done", {{"level", "3"}, {"ratio", "0.25"}, {"won", "true"}, {"item_id", "007"}, {"score", "1.50"}});
    ASSERT_TRUE(StepUntil([&] { return Requests() >= 1; }));
    std::string body;
    {
        std::lock_guard<std::mutex> lock(mutex);
        body = lastBody;
        EXPECT_EQ(userAgent.rfind("kovra/1.0.0", 0), 0u) << userAgent;
    }
    JsonResult parsed = JsonValue::Parse(body);
    ASSERT_TRUE(parsed) << body;
    const JsonValue& resource = (*parsed.value)["resourceLogs"][size_t{0}];
    std::map<std::string, std::string> resourceAttrs;
    for (const JsonValue& a : resource["resource"]["attributes"].Items())
        resourceAttrs[a.GetString("key")] = a["value"].GetString("stringValue");
    EXPECT_EQ(resourceAttrs["service.version"], "1.0.0");
    EXPECT_EQ(resourceAttrs["service.name"], "kovra");
    const JsonValue& record = resource["scopeLogs"][size_t{0}]["logRecords"][size_t{0}];
    EXPECT_EQ(record.GetString("eventName"), "ns_level_done");
    std::map<std::string, std::string> values;
    for (const JsonValue& a : record["attributes"].Items())
        values[a.GetString("key")] = a["value"].Members().begin()->first;
    EXPECT_EQ(values["event.name"], "stringValue");
    EXPECT_EQ(values["event.param.level"], "intValue");
    EXPECT_EQ(values["event.param.ratio"], "doubleValue");
    EXPECT_EQ(values["event.param.won"], "boolValue");
    EXPECT_EQ(values["event.param.item_id"], "stringValue");
    EXPECT_EQ(values["event.param.score"], "stringValue");
    ASSERT_TRUE(StepUntil([&] { return LogContains("partially: 1 rejected (too old)"); }));

    Cloud::Services().LogEvent("after");
    ASSERT_TRUE(StepUntil([&] { return Requests() >= 2; }));
    Cloud::Install(nullptr);
    // Uninstalling flushes what is still queued, so a count of 2 after it also shows that the exit
    // did not send either batch again.
    EXPECT_EQ(Requests(), 2u);  // neither batch was sent again
    EXPECT_EQ(ErrorLines().size(), 1u);
    for (const auto& e : StoredEvents(dataFolder)) EXPECT_TRUE(e.sent);
}

// Child side of the crash test: logs, waits past the commit interval, logs again and reports.
TEST(AnalyticsCrashChild, LogThenWait) {
    // In a normal run of the whole binary the variable is unset and the test skips itself; only
    // the parent below sets it.
    const char* folder = std::getenv("KOVRA_CRASH_CHILD_DIR");
    if (!folder) GTEST_SKIP() << "run by AnalyticsCrash only";
    CloudSettings settings;
    settings.dataFolder = folder;
    settings.appVersion = "1.0.0";
    // The parent creates the folder empty, so this file does not exist. The test only logs events
    // and needs no remote values.
    settings.valuesFile = std::string(folder) + "/none.json";
    LocalCloudServices services(settings);
    for (int i = 0; i < 50; ++i) services.LogEvent("old" + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // twice the promised commit interval
    for (int i = 0; i < 5; ++i) services.LogEvent("fresh");
    std::fputs("logged\n", stdout);
    // Standard output is a pipe here and therefore fully buffered; without the flush the parent
    // would not see the marker while this process sleeps.
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(30));  // killed long before
}

TEST(AnalyticsCrash, EventsOlderThanTheCommitIntervalSurviveSigkill) {
    // The process id keeps runs at the same time apart, and the remove_all after it clears what an
    // earlier run with the same id may have left.
    fs::path folder = fs::temp_directory_path() / ("kovra-crash-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, so the marker line reaches the
    // parent. The child also closes the read end, which it has no use for.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The running binary's own path, as Linux gives it; the filter then makes the child run just
    // the one test.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=AnalyticsCrashChild.LogThenWait";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("KOVRA_CRASH_CHILD_DIR=" + folder.string());
    // These pointers lead into the strings of env, so env must be complete, with the folder
    // variable added, before they are taken. posix_spawn expects the list to end with a null
    // pointer.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    char buf[256];
    // The test framework prints to the same pipe and a read may return part of a line, so the text
    // is gathered until the marker appears. The parent has closed its own write end, so a child
    // that exits early ends the loop through a read of 0.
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
    // Shows that the child was ended by a signal and had not left on its own, in which case a
    // clean exit could have committed the events.
    EXPECT_TRUE(WIFSIGNALED(status));

    std::vector<StoredEvent> events = StoredEvents(folder);
    // The five "fresh" events may or may not have been committed when the signal came, so only the
    // 50 older ones are required, first in the file and in order.
    ASSERT_GE(events.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(events[static_cast<size_t>(i)].name, "old" + std::to_string(i));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kovra::test
