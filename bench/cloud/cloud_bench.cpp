// Cloud service costs: StatManager::LogSimpleEvent on the main thread (p50, p99; the event goes to
// memory, its log line to the log file), delivery of 50,000 events to a loopback OpenTelemetry
// collector (events per second), and the time from start-up to remoteFetched with the embedded
// backend. Prints `name_unit=value` lines.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "KovraSDK/StatManager/StatManager.h"
#include "backends/cloud/CloudSettings.h"
#include "backends/cloud/QueuedCloudServices.h"
#include "engine/EngineCore.h"
#include "platform/cloud.h"
#include "platform/engine.h"
#include "support/LoopbackServer.h"

using namespace kovra;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Times three paths through the cloud services and prints the results: the cost of logging an
// event, the upload rate to a server inside this process, and the time from start-up to the first
// fetched values. Each measurement builds its own engine on an emptied temporary folder, hands a
// set of services to Cloud::Install and then reads the clock around the calls of interest.
// Teardown keeps one order: the services are uninstalled with null, then the engine goes, then the
// folder is deleted.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The index is cut down, not rounded: 11 samples at 0.5 give 5, the sixth smallest. The min
    // keeps p = 1 on the last sample.
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The process id keeps two running benchmarks apart. Deleting first means nothing stored under the
// same name carries over; the caller removes the folder when done.
fs::path FreshFolder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("kovra-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The text must be valid JSON, because the parsed value is dereferenced directly. "null" is valid
// and simply carries no settings.
std::unique_ptr<CloudServices> Make(const std::string& json, const fs::path& data) {
    JsonResult parsed = JsonValue::Parse(json);
    return CreateCloudServices(CloudSettings::Read(*parsed.value, KOVRA_SOURCE_DIR "/content", data.string(), "1.0.0"));
}

std::unique_ptr<EngineCore> MakeEngine(const fs::path& data) {
    RegisterEngineComponents();
    RegisterComponent<StatManager>("StatManager");
    EngineConfig config;
    config.contentRoot = KOVRA_SOURCE_DIR "/content";
    config.dataFolder = data.string();
    return std::make_unique<EngineCore>(config);
}

// Eleven rounds, each with a new folder and engine, so values stored by one round cannot shorten
// the next.
void StartToRemoteFetched() {
    std::vector<double> ms;
    for (int round = 0; round < 11; ++round) {
        fs::path data = FreshFolder("start");
        auto engine = MakeEngine(data);
        // Started after the engine is built: creating the services counts, building the engine
        // does not.
        auto t0 = Clock::now();
        Cloud::Install(Make("null", data));
        StatManager* stats = StatManager::Instance();
        stats->MyStart();
        while (!stats->remoteFetched) engine->Frame(1.0f / 60.0f);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        Cloud::Install(nullptr);
        engine.reset();
        fs::remove_all(data);
    }
    std::printf("cloud_start_to_remote_fetched_ms=%.2f\n", Percentile(ms, 0.5));
}

// Measures the same event twice, through StatManager and then straight into the services, so the
// gap between the two results shows what StatManager adds.
void LogSimpleEventCost() {
    fs::path data = FreshFolder("log");
    auto engine = MakeEngine(data);
    Log::SetStderrEnabled(false);
    Log::OpenFile((data / "kovra.log").string());
    Cloud::Install(Make("null", data));
    StatManager* stats = StatManager::Instance();
    std::vector<double> us;
    constexpr int N = 20000;
    us.reserve(N);
    for (int i = 0; i < N; ++i) {
        auto t0 = Clock::now();
        stats->LogSimpleEvent("ns_ad_click");
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // Sleeps after every hundredth event, outside the timed span, which makes 200 pauses over
        // the loop.
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::microseconds(200));  // let commits interleave
    }
    std::vector<double> eventOnly;
    for (int i = 0; i < N; ++i) {
        auto t0 = Clock::now();
        Cloud::Services().LogEvent("ns_ad_click");
        eventOnly.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::printf("log_simple_event_main_p50_us=%.3f\n", Percentile(us, 0.5));
    std::printf("log_simple_event_main_p99_us=%.3f\n", Percentile(us, 0.99));
    std::printf("cloud_log_event_main_p50_us=%.3f\n", Percentile(eventOnly, 0.5));
    std::printf("cloud_log_event_main_p99_us=%.3f\n", Percentile(eventOnly, 0.99));
    Cloud::Install(nullptr);
    Log::CloseFile();
    engine.reset();
    fs::remove_all(data);
}

void UploadThroughput() {
    fs::path data = FreshFolder("upload");
    auto engine = MakeEngine(data);
    test::LoopbackServer collector;
    // Atomic because the server's handler adds to it while the main thread polls it.
    std::atomic<size_t> received{0};
    collector.server.Post("/v1/logs", [&](const httplib::Request& req, httplib::Response& res) {
        size_t n = 0;
        // One request can carry many events, so the quoted key is counted in the body: three
        // occurrences add 3.
        for (size_t at = req.body.find("\"event.id\""); at != std::string::npos;
             at = req.body.find("\"event.id\"", at + 1))
            ++n;
        received += n;
        res.status = 200;
    });
    collector.server.Get(
        "/config", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    collector.Start();
    // Built after the collector has started, since its addresses go into the settings.
    auto cloud = Make(R"({"backend": "http", "remoteConfigUrl": ")" + collector.Url("/config") +
                          R"(", "analyticsUrl": ")" + collector.Url("") + "\"}",
                      data);
    // Ownership moves to Cloud on the next line; this pointer serves until the services are
    // uninstalled.
    CloudServices* raw = cloud.get();
    Cloud::Install(std::move(cloud));
    constexpr size_t N = 50000;
    for (size_t i = 0; i < N; ++i)
        raw->LogEvent("ns_game_start_level", CloudServices::PARAMETER_LEVEL, std::to_string(i));
    // All events are already logged here, so the time covers only what follows switching
    // collection on.
    auto t0 = Clock::now();
    raw->SetAnalyticsCollectionEnabled(true);
    while (received.load() < N && Clock::now() - t0 < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Uses the count that arrived, so a run cut off at 60 s with 30,000 events prints 500.
    std::printf("cloud_upload_events_per_s=%.0f\n", static_cast<double>(received.load()) / seconds);
    Cloud::Install(nullptr);
    collector.Stop();
    engine.reset();
    fs::remove_all(data);
}

}  // namespace

// The logging measurement goes first and turns stderr logging off, which then holds for the other
// two.
int main() {
    LogSimpleEventCost();
    UploadThroughput();
    StartToRemoteFetched();
    return 0;
}
