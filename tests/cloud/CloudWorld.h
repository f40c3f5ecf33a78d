// A headless world with real cloud services of the test's choosing (embedded or HTTP, made from a
// `cloud` settings member) and the facade that the services root starts, over a content folder of
// the test's own. The loopback server plays the remote configuration and the collector.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KovraSDK/StatManager/StatManager.h"
#include "backends/cloud/CloudSettings.h"
#include "backends/cloud/QueuedCloudServices.h"
#include "support/LoopbackServer.h"
#include "support/WorldFixture.h"

namespace kovra::test {

class CloudWorld : public WorldFixture {
protected:
    CloudWorld() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("kovra-cloud-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "config");
        std::filesystem::copy_file(KOVRA_SOURCE_DIR "/content/config/remote_defaults.json",
                                   root / "config" / "remote_defaults.json");
        WriteFile(root / "config" / "remote_values.json", R"({"ns_rate_app_started_number": 2})");
    }
    ~CloudWorld() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Also between the cases of a table (TearDown, SetUp): each case reads only its own lines.
    void SetUp() override {
        ClearLog();
        WorldFixture::SetUp();
    }
    std::string ContentRoot() const override { return root.string(); }
    void BeforeStart() override { RegisterComponent<StatManager>("StatManager"); }

    // Makes the services from a `cloud` member (JSON text) and installs them.
    QueuedCloudServices* Install(const std::string& cloudJson = "null") {
        JsonResult parsed = JsonValue::Parse(cloudJson);
        EXPECT_TRUE(parsed) << cloudJson;
        CloudSettings settings = CloudSettings::Read(*parsed.value, root.string(), dataFolder.string(), "1.0.0");
        auto services = CreateCloudServices(settings);
        auto* raw = dynamic_cast<QueuedCloudServices*>(services.get());
        Cloud::Install(std::move(services));
        return raw;
    }
    // The facade's start-up, frames run until its fetch has ended (or a guard of 10 s).
    StatManager* StartFacade() {
        StatManager* stats = StatManager::Instance();
        stats->MyStart();
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!LogContains("Fetch ") && !LogContains("Could not resolve") &&
               std::chrono::steady_clock::now() < guard) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Step(2);
        return stats;
    }
    // Runs frames until `done` holds (a guard of 10 s keeps a fault from hanging).
    template <class Done>
    bool StepUntil(Done done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    size_t LogSize() const {
        std::lock_guard<std::mutex> lock(logMutex);
        return logLines.size();
    }
    void ClearLog() {
        std::lock_guard<std::mutex> lock(logMutex);
        logLines.clear();
    }
    std::vector<std::string> LinesFrom(size_t first) const {
        std::lock_guard<std::mutex> lock(logMutex);
        std::vector<std::string> lines;
        for (size_t i = first; i < logLines.size(); ++i) lines.push_back(logLines[i].second);
        return lines;
    }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path root;
};

}  // namespace kovra::test
