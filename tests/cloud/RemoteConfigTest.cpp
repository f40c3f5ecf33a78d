/*
 * Tests how remote configuration values are fetched, kept on disk for the next start, and served
 * through StatManager, first with the embedded values file and then over HTTP from a loopback
 * server. A test writes its files, installs the services, and starts the facade, which runs frames
 * until the fetch has ended. It then compares log lines, values and stored preferences with what
 * that outcome should leave. Table tests tear the world down and set it up again for each case, so
 * files, preferences and log lines do not carry over.
 */
#include <atomic>
#include <mutex>

#include "CloudWorld.h"

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

class RemoteConfig : public CloudWorld {};

// Of the seven values in the file, the string, the numbers and the boolean are taken and served as
// text, such as 2.5 as "2.5". The list, the object and the null each cost one error line and leave
// the rest usable.
TEST_F(RemoteConfig, EmbeddedValuesAreFetchedTypedAndKeptForTheNextStart) {
    WriteFile(root / "config" / "remote_values.json",
              R"({"ns_rate_title": "Rate!", "ns_rate_app_started_number": 2, "ratio": 2.5, "flag": true,
                  "list": [1], "nested": {"a": 1}, "nothing": null})");
    Install();
    StatManager* stats = StartFacade();
    EXPECT_TRUE(stats->remoteFetched);
    EXPECT_TRUE(LogContains("Fetch completed successfully!"));
    EXPECT_TRUE(LogContains("Remote data loaded and ready (last fetch time "));
    Step();  // activation lands at the start of the next frame
    EXPECT_EQ(StatManager::GetValueStr("ns_rate_title"), "Rate!");
    EXPECT_EQ(StatManager::GetValueInt("ns_rate_app_started_number"), 2);
    EXPECT_EQ(StatManager::GetValueStr("ratio"), "2.5");
    EXPECT_EQ(StatManager::GetValueStr("flag"), "true");
    // The value is served as the text "true", yet the boolean getter is expected to give false for
    // it.
    EXPECT_FALSE(StatManager::GetValueBoolean("flag"));
    EXPECT_EQ(StatManager::GetValueStr("ns_ad_banner_size"), "smart_banner");  // default
    std::vector<std::string> errors = ErrorLines();
    ASSERT_EQ(errors.size(), 3u);
    // Looks for each key in any of the lines, so the order of the three errors does not matter.
    for (const char* key : {"\"list\"", "\"nested\"", "\"nothing\""}) {
        bool named = false;
        for (const auto& e : errors) named = named || e.find(key) != std::string::npos;
        EXPECT_TRUE(named) << key;
    }

    // The next start reads the kept values before its own fetch has ended.
    Cloud::Install(nullptr);
    ASSERT_TRUE(fs::exists(dataFolder / "remote_config.json"));
    // Changed on disk before the restart, so that the kept value and the freshly fetched one can
    // be told apart: "Rate!" must come from the kept file, "Newer" from the new fetch.
    WriteFile(root / "config" / "remote_values.json", R"({"ns_rate_title": "Newer"})");
    Restart();
    // StartFacade stops waiting as soon as the log holds a line with "Fetch ", so lines left from
    // the first start would end the second wait before its fetch was done.
    ClearLog();
    Install();
    EXPECT_EQ(StatManager::GetValueStr("ns_rate_title"), "Rate!");
    StartFacade();
    Step();
    EXPECT_EQ(StatManager::GetValueStr("ns_rate_title"), "Newer");
    EXPECT_EQ(StatManager::GetValueStr("ratio"), "");  // the new fetch replaced the old set
}

// The kept file breaks off inside its JSON. Nothing is salvaged from it, not even the readable
// value of "a"; the file is renamed with a damaged suffix, and one error line says so.
TEST_F(RemoteConfig, DamagedKeptValuesAreSetAside) {
    WriteFile(dataFolder / "remote_config.json", "{\"values\": {\"a\": \"b\"");
    Install();
    EXPECT_EQ(StatManager::GetValueStr("a"), "");
    ASSERT_EQ(ErrorLines().size(), 1u);
    EXPECT_NE(ErrorLines()[0].find("set aside"), std::string::npos);
    int asides = 0;
    for (const auto& e : fs::directory_iterator(dataFolder))
        asides += e.path().filename().string().rfind("remote_config.json.damaged-", 0) == 0;
    EXPECT_EQ(asides, 1);
    // The damaged file must be gone under its usual name, or the next start would meet it again.
    EXPECT_FALSE(fs::exists(dataFolder / "remote_config.json"));
    StatManager* stats = StartFacade();
    EXPECT_TRUE(stats->remoteFetched);  // and the start goes on without them
}

TEST_F(RemoteConfig, MalformedEmbeddedValuesFaultTheFetch) {
    WriteFile(root / "config" / "remote_values.json", "{\"a\": ");
    Install();
    // Marks the end of the log after installing, so the lines checked below come from the facade's
    // start and its fetch.
    size_t first = LogSize();
    StatManager* stats = StartFacade();
    EXPECT_FALSE(stats->remoteFetched);
    std::vector<std::string> lines = LinesFrom(first);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Fetch encountered an error."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Fetch failed for unknown reason"), lines.end());
    ASSERT_EQ(ErrorLines().size(), 1u) << ::testing::PrintToString(ErrorLines());
    EXPECT_NE(ErrorLines()[0].find("remote_values.json is not JSON"), std::string::npos);
    // The session is counted even though the fetch failed; only a failed dependency check, tested
    // next, leaves the counter unset.
    EXPECT_EQ(PreferenceStore::GetInt("sessionCount"), 1);
}

// Settings that cannot work are found before any fetch: an unknown backend, an address with the
// wrong scheme, a missing address and a values file that cannot be read. The start then ends with
// one error, no data collection and no session count.
TEST_F(RemoteConfig, SettingsThatCannotWorkFailTheDependencyCheck) {
    struct Case {
        const char* cloud;
        const char* status;
    };
    const Case cases[] = {
        {R"({"backend": "firebase"})", "UnavailableBackend (unknown cloud backend \"firebase\" (local or http))"},
        {R"({"backend": "http", "remoteConfigUrl": "ftp://127.0.0.1/c", "analyticsUrl": "http://127.0.0.1:1"})",
         "UnavailableAddress (cloud.remoteConfigUrl must be http:// or https://, not \"ftp://127.0.0.1/c\")"},
        {R"({"backend": "http", "remoteConfigUrl": "http://127.0.0.1:1/c"})",
         "UnavailableAddress (cloud.analyticsUrl is not set)"},
        {R"({"valuesFile": "config/missing.json"})", "UnavailableValuesFile (cannot read the remote values file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cloud);
        // Renews the world for each case, which also clears the log; the count of one error line
        // depends on that.
        TearDown();
        SetUp();
        Install(c.cloud);
        StatManager* stats = StartFacade();
        // One error line naming the mistake; the in-app defaults serve all the same.
        ASSERT_EQ(ErrorLines().size(), 1u);
        // Compares only the beginning of the line, because the last case's message goes on with a
        // path that differs from run to run.
        EXPECT_EQ(ErrorLines()[0].rfind(std::string("Could not resolve all Firebase dependencies: ") + c.status, 0), 0u)
            << ErrorLines()[0];
        EXPECT_EQ(stats->GetValueStr("ns_ad_banner_position"), "bottom");
        EXPECT_EQ(stats->GetValueStr("ns_ad_admanager_impl"), "google_basic");
        EXPECT_FALSE(LogContains("Enabling data collection."));
        EXPECT_FALSE(LogContains("Fetch "));
        EXPECT_FALSE(stats->remoteFetched);
        EXPECT_FALSE(PreferenceStore::HasKey("sessionCount"));
    }
}

// One unknown name, one number given as text and one negative number. Each is named in a line of
// its own and ignored, and the lines are compared in exact order. As "backnd" is ignored too, the
// backend stays the embedded one.
TEST_F(RemoteConfig, MisspeltOrMistypedSettingsAreNamedAndTheDefaultsServe) {
    Install(R"({"backnd": "http", "fetchTimeoutSeconds": "5", "queueCap": -1})");
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{"App settings: cloud.backnd is not a setting of the cloud services; ignored",
                                        "App settings: cloud.fetchTimeoutSeconds must be a positive number; ignored",
                                        "App settings: cloud.queueCap must be a positive number; ignored"}));
    StatManager* stats = StartFacade();
    EXPECT_TRUE(stats->remoteFetched);  // the embedded backend, as without the member
}

// The remote configuration served by a loopback server, as the HTTP backend fetches it.
class HttpRemoteConfig : public CloudWorld {
protected:
    void SetUp() override {
        CloudWorld::SetUp();
        // Made anew in each SetUp, because TearDown destroys it and the table test runs both for
        // every case. The handler below holds a reference to it, so it must not outlive the
        // server.
        http_ = std::make_unique<LoopbackServer>();
        LoopbackServer& http = *http_;
        http.server.Get("/config", [this, &http](const httplib::Request& req, httplib::Response& res) {
            {
                // Recorded for every mode, so a test can check which validator the client sent,
                // whatever the answer was.
                std::lock_guard<std::mutex> lock(seenMutex);
                lastIfNoneMatch = req.get_header_value("If-None-Match");
            }
            switch (mode.load()) {
                case Mode::Ok:
                    res.set_header("ETag", "\"v2\"");
                    // The number comes as a JSON string here, while the embedded file uses a plain
                    // number.
                    res.set_content(R"({"ns_rate_app_started_number": "9", "ns_rate_title": "Remote"})",
                                    "application/json");
                    break;
                case Mode::NotModifiedOnMatch:
                    // Only a client that sends the kept validator gets the 304. Any other gets the
                    // title "Fresh", so a title of "Kept" afterwards proves that the validator was
                    // sent and the kept values were used.
                    if (req.get_header_value("If-None-Match") == "\"v1\"") {
                        res.status = 304;
                    } else {
                        res.set_content(R"({"ns_rate_title": "Fresh"})", "application/json");
                    }
                    break;
                case Mode::ServerError: res.status = 500; break;
                // Pauses for 3.0 while the client's limit in this mode is 0.3 seconds, so the
                // client gives up well before an answer.
                case Mode::Hang: http.Pause(3.0); break;
                case Mode::Malformed: res.set_content("{\"ns_rate_title\": ", "application/json"); break;
                case Mode::Throttled:
                    res.status = 429;
                    res.set_header("Retry-After", "120");
                    break;
                case Mode::ThrottledFar:
                    res.status = 503;
                    // Retry-After may be a number of seconds or an HTTP date. This one uses the
                    // date form with the last second of a four-digit year, to reach past what a
                    // clock type can hold.
                    res.set_header("Retry-After", "Fri, 31 Dec 9999 23:59:59 GMT");
                    break;
            }
        });
        http.server.Post("/v1/logs", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        http.Start();
    }
    void TearDown() override {
        // The services are uninstalled first, so nothing starts a new request while the
        // connections are closed and the server is destroyed.
        Cloud::Install(nullptr);
        Http::Shutdown();  // closes the kept-alive connections, so the server stops at once
        http_.reset();
        CloudWorld::TearDown();
    }
    // The fetch's time limit is short only where the server is meant to hang past it: an answer
    // that is on its way must never be cut off by a loaded machine's slowness.
    QueuedCloudServices* InstallHttp(const char* fetchTimeoutSeconds = "10") {
        return Install(std::string(R"({"backend": "http", "fetchTimeoutSeconds": )") + fetchTimeoutSeconds +
                       R"(, "remoteConfigUrl": ")" + http_->Url("/config") + R"(", "analyticsUrl": ")" +
                       http_->Url("") + "\"}");
    }

    enum class Mode { Ok, NotModifiedOnMatch, ServerError, Hang, Malformed, Throttled, ThrottledFar };
    // Atomic because the test sets it while the server's threads read it for each request.
    std::atomic<Mode> mode{Mode::Ok};
    std::mutex seenMutex;
    std::string lastIfNoneMatch;  // guarded by seenMutex (the server's threads write it)
    std::unique_ptr<LoopbackServer> http_;
};

// Runs one fetch for each kind of answer and checks the lines it logs, the title served afterwards
// and the number of error lines. After a failure without kept values the in-app default "Rate Us"
// is served. Throttling counts as a failed fetch but is not logged as an error.
TEST_F(HttpRemoteConfig, FetchOutcomesAndTheirLines) {
    struct Case {
        const char* name;
        Mode mode;
        const char* keptEtag;  // kept values from an earlier start, with this validator
        std::vector<std::string> lines;
        bool fetched;
        const char* title;  // ns_rate_title afterwards
        size_t errorLines;
    };
    const std::string loaded = "Remote data loaded and ready (last fetch time ";
    const Case cases[] = {
        {"success", Mode::Ok, "", {"Fetch completed successfully!", loaded}, true, "Remote", 0},
        {"not modified",
         Mode::NotModifiedOnMatch,
         "\"v1\"",
         {"Fetch completed successfully!", loaded},
         true,
         "Kept",
         0},
        {"server error",
         Mode::ServerError,
         "",
         {"Fetch encountered an error.", "Fetch failed for unknown reason"},
         false,
         "Rate Us",
         1},
        {"hang past the limit",
         Mode::Hang,
         "",
         {"Fetch encountered an error.", "Fetch failed for unknown reason"},
         false,
         "Rate Us",
         1},
        {"malformed",
         Mode::Malformed,
         "",
         {"Fetch encountered an error.", "Fetch failed for unknown reason"},
         false,
         "Rate Us",
         1},
        {"throttled",
         Mode::Throttled,
         "",
         {"Fetch encountered an error.", "Fetch throttled until "},
         false,
         "Rate Us",
         0},
        {"throttled for ever",
         Mode::ThrottledFar,
         "",
         {"Fetch encountered an error.", "Fetch throttled until "},
         false,
         "Rate Us",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mode = c.mode;
        if (*c.keptEtag) {
            // The pieces join to the JSON text "\"v1\"", which reads back as "v1" with its quotes.
            // The quotes are part of an HTTP entity tag, and the server above compares them too.
            WriteFile(dataFolder / "remote_config.json", std::string(R"({"fetchTimeMs": 1, "etag": )") +
                                                             "\"\\\"v1\\\"\"" +
                                                             R"(, "values": {"ns_rate_title": "Kept"}})");
        }
        InstallHttp(c.mode == Mode::Hang ? "0.3" : "10");
        size_t first = LogSize();
        // Taken before the request goes out, so the throttle end measured from here cannot come
        // out shorter than the server's delay except through rounding.
        auto before = std::chrono::system_clock::now();
        StatManager* stats = StartFacade();
        Step();
        std::vector<std::string> lines = LinesFrom(first);
        std::vector<std::string> fetchLines;
        // Other parts of the start log lines as well; only those about the fetch and the loaded
        // data are compared with the table.
        for (const auto& l : lines)
            if (l.rfind("Fetch", 0) == 0 || l.rfind("Remote data", 0) == 0) fetchLines.push_back(l);
        ASSERT_EQ(fetchLines.size(), c.lines.size());
        // The expected texts are beginnings of lines, since some lines end in a time that changes
        // with each run.
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(fetchLines[i].rfind(c.lines[i], 0), 0u) << fetchLines[i];
        EXPECT_EQ(stats->remoteFetched, c.fetched);
        EXPECT_EQ(StatManager::GetValueStr("ns_rate_title"), c.title);
        EXPECT_EQ(ErrorLines().size(), c.errorLines);
        {
            std::lock_guard<std::mutex> lock(seenMutex);
            EXPECT_EQ(lastIfNoneMatch, c.keptEtag);
        }
        // The session is counted once for every outcome, failed and throttled fetches included.
        EXPECT_EQ(PreferenceStore::GetInt("sessionCount"), 1);
        if (c.mode == Mode::Throttled) {
            CloudRemoteConfigInfo info = Cloud::Services().Info();
            EXPECT_EQ(info.lastFetchFailureReason, CloudFetchFailureReason::Throttled);
            auto seconds = std::chrono::duration<double>(info.throttledEndTime - before).count();
            // The server asked for 120 seconds. One second less is allowed for rounding, and five
            // more for the time between taking the start time and handling the answer.
            EXPECT_GE(seconds, 119.0);
            EXPECT_LE(seconds, 125.0);
        }
        if (c.mode == Mode::ThrottledFar) {
            // A date past any clock's range still ends the throttling in the future, years away.
            CloudRemoteConfigInfo info = Cloud::Services().Info();
            EXPECT_EQ(info.lastFetchFailureReason, CloudFetchFailureReason::Throttled);
            // 365 * 86400 is one year in seconds. A date that overflowed the clock would land in
            // the past or close by and fail this check.
            EXPECT_GT(std::chrono::duration<double>(info.throttledEndTime - before).count(), 365 * 86400.0);
        }
        if (c.mode == Mode::Ok) {
            // The validator is kept with the values, for the next start's If-None-Match.
            Cloud::Install(nullptr);
            // The server sent the tag "v2" with these values, so finding it in the file shows that
            // it was stored along with them.
            EXPECT_NE(Read(dataFolder / "remote_config.json").find("v2"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace kovra::test
