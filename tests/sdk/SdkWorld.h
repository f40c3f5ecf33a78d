// A headless world with the service-layer component types registered and a content root of the
// test's own, so the service tests do not depend on the game's scenes.
#pragma once

#include "KovraSDK/AdsManager/AdsEnvironment.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/KovraSDK.h"
#include "KovraSDK/KovraSDKSplashScene.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"
#include "support/RecordingCloud.h"
#include "support/WorldFixture.h"

namespace kovra::test {

class SdkWorld : public WorldFixture {
protected:
    SdkWorld() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) c = (c == '/') ? '_' : c;
        root = std::filesystem::temp_directory_path() / ("kovra-sdk-" + std::to_string(::getpid()) + "-" + name);
    }
    ~SdkWorld() override {
        AdsEnvironment::Reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void TearDown() override {
        WorldFixture::TearDown();
        AdsEnvironment::Reset();
    }
    std::string ContentRoot() const override { return root.string(); }
    void BeforeStart() override {
        RegisterComponent<KovraSDK>("KovraSDK");
        RegisterComponent<KovraSDKSplashScene>("KovraSDKSplashScene");
        RegisterComponent<StatManager>("StatManager");
        RegisterComponent<AdsManager>("AdsManager");
        // Cloud services that never come up, holding the in-app defaults: the splash waits out
        // its limit and the ads read their defaults, unless a test says otherwise.
        auto recorder = std::make_unique<RecordingCloud>();
        recorder->answers = false;
        std::vector<std::pair<std::string, std::string>> defaults;
        StatManagerConstants::AddDefaults(defaults);
        recorder->SetDefaults(std::move(defaults));
        cloud = recorder.get();
        Cloud::Install(std::move(recorder));
    }

    RecordingCloud* cloud = nullptr;
    void Scene(const std::string& name, const std::string& json) {
        WriteFile(root / "scenes" / (name + ".json"), json);
    }

    // The services root as the splash authors it: the facade and the ads manager on its object.
    static constexpr const char* SERVICES_ROOT = R"(
      {"id": "sdk", "name": "KovraSDK", "components": [
        {"type": "KovraSDK", "statManager": "sdk", "adsManager": "sdk"},
        {"type": "StatManager"}, {"type": "AdsManager"}]})";

    std::filesystem::path root;
};

}  // namespace kovra::test
