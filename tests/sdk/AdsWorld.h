// A headless world for the ads classes: the real sandbox network over the game's test adverts
// (its clock moved by the frames), remote values from a table the test writes, recorded
// analytics events, and the two clocks set by hand. Every network call also passes a recorder,
// so a test can see what the implementation asked of the network.
#pragma once

#include <chrono>
#include <map>
#include <thread>

#include "KovraSDK/AdsManager/AdsEnvironment.h"
#include "KovraSDK/AdsManager/AdsManagerImpl_GoogleAds_Basic.h"
#include "SdkWorld.h"
#include "backends/ads/AdNetwork.h"
#include "backends/ads/AdScreen.h"
#include "backends/ads/SandboxTransport.h"

namespace kovra::test {

// Passes every call to the real network and keeps what was asked.
class RecordingAds final : public MobileAds {
public:
    // The network is shared with the caller. It must not be null, since the methods below use it
    // unchecked.
    explicit RecordingAds(std::shared_ptr<AdNetwork> inner) : inner(std::move(inner)) {}
    // The entry goes in before the call is passed on, so a test sees it even while the network is
    // still working or `done` never runs.
    void Initialize(std::function<void(const InitializationStatus&)> done) override {
        calls.push_back("Initialize");
        inner->Initialize(std::move(done));
    }
    // The values are kept beside the name, so a test can check what was set as well as when.
    void SetRequestConfiguration(const RequestConfiguration& c) override {
        calls.push_back("SetRequestConfiguration");
        configurations.push_back(c);
        inner->SetRequestConfiguration(c);
    }
    // Passed on without an entry, so `calls` says nothing about it.
    void SetiOSAppPauseOnBackground(bool pause) override { inner->SetiOSAppPauseOnBackground(pause); }
    // Size and position are pushed together, so one index into `bannerSizes` and `bannerPositions`
    // describes the same request.
    std::shared_ptr<BannerView> CreateBannerView(const std::string& unit, AdSize size, AdPosition position) override {
        calls.push_back("CreateBannerView " + unit);
        bannerSizes.push_back(size);
        bannerPositions.push_back(position);
        return inner->CreateBannerView(unit, size, position);
    }
    // A load is noted as the method name, a space and the unit, for example "LoadInterstitial
    // unit/interstitial" with the table below. The request object itself is not kept.
    void LoadInterstitial(const std::string& unit, const AdRequest& r, AdLoadCallback<InterstitialAd> done) override {
        calls.push_back("LoadInterstitial " + unit);
        inner->LoadInterstitial(unit, r, std::move(done));
    }
    void LoadRewarded(const std::string& unit, const AdRequest& r, AdLoadCallback<RewardedAd> done) override {
        calls.push_back("LoadRewarded " + unit);
        inner->LoadRewarded(unit, r, std::move(done));
    }
    void LoadAppOpen(const std::string& unit, const AdRequest& r, AdLoadCallback<AppOpenAd> done) override {
        calls.push_back("LoadAppOpen " + unit);
        inner->LoadAppOpen(unit, r, std::move(done));
    }

    // Public because `AdsWorld::Screen()` reaches the real network through it.
    std::shared_ptr<AdNetwork> inner;
    // In the order of the calls. Nothing here clears it, so a test that wants only the later calls
    // notes the size first or clears it.
    std::vector<std::string> calls;
    std::vector<RequestConfiguration> configurations;
    std::vector<AdSize> bannerSizes;
    std::vector<AdPosition> bannerPositions;
};

// `SetUp` fills the table and the clocks but installs no network. A test first calls
// `StartNetwork`, then `StartAds`, and may change `remote` before either to start under other
// settings.
class AdsWorld : public SdkWorld {
protected:
    void SetUp() override {
        SdkWorld::SetUp();
        logLines.clear();  // a table test starts each case afresh
        events.clear();
        // Kept so a test can compare it with the thread on which a callback arrives.
        mainThread = std::this_thread::get_id();
        // Both times are static and outlive a test, so without the reset one case's show times
        // would affect the next.
        AdsManagerImpl_GoogleAds_Basic::session_start_time = 0;
        AdsManagerImpl_GoogleAds_Basic::last_inter_show_time = 0;
        // The whole table is replaced, which also drops keys an earlier case added. Numbers and
        // flags are stored as text, because the getters below do the parsing.
        remote = {{"ns_ad_interstitial_first_show_sec", "0"},
                  {"ns_ad_interstitial_next_show_sec", "15"},
                  {"ns_ad_banner_enabled", "1"},
                  {"ns_ad_banner_size", "smart_banner"},
                  {"ns_ad_banner_position", "bottom"},
                  {"ns_ad_admanager_impl", "google_basic"},
                  {"ns_ad_tag_for_children", "0"},
                  {"ns_ad_click_protection_count", "5"},
                  {"ns_ad_banner_id", "unit/banner"},
                  {"ns_ad_interstitial_id", "unit/interstitial"},
                  {"ns_ad_rewarded_id", "unit/rewarded"},
                  {"ns_ad_appopenad_id", "unit/appopen"}};
        utc = std::chrono::system_clock::time_point{std::chrono::seconds(1'700'000'000)};
        local = LocalDateTime{std::chrono::hours(24 * 20000 + 10)};  // some day at 10:00
        // The functions read the fixture's members at the moment of the call, so a change to
        // `remote`, `utc` or `local` counts from the next call on. They hold `this` and are meant
        // for use while the fixture lives.
        AdsEnvironment& env = AdsEnvironment::Current();
        env.GetValueStr = [this](const std::string& key) {
            auto it = remote.find(key);
            return it == remote.end() ? std::string() : it->second;
        };
        env.GetValueInt = [this](const std::string& key) {
            // The remote configuration's integer rule: a text that is no number reads as 0.
            std::string text = remote.count(key) ? remote[key] : "";
            // `stoll` throws on empty text and on "abc", which the catch turns into 0. It accepts
            // "15s" as 15 but reports 2 characters used out of 3, so that gives 0 too, as does
            // 2147483648, one above the 32-bit range.
            try {
                size_t used = 0;
                long long v = std::stoll(text, &used);
                return used == text.size() && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
            } catch (...) {
                return 0;
            }
        };
        // Just the exact text "1" is true; "true" or an absent key gives false.
        env.GetValueBoolean = [this](const std::string& key) { return remote.count(key) && remote[key] == "1"; };
        env.LogSimpleEvent = [this](const std::string& name) { events.push_back(name); };
        // One parameter is flattened into the same list, in the form "name key=value".
        env.LogNormalEvent = [this](const std::string& name, const std::string& key, const std::string& value) {
            events.push_back(name + " " + key + "=" + value);
        };
        env.UtcNow = [this] { return utc; };
        env.LocalNow = [this] { return local; };
    }
    void TearDown() override {
        Ads::Install(nullptr);
        SdkWorld::TearDown();
    }

    // The sandbox with no latency unless the settings say otherwise.
    RecordingAds& StartNetwork(const std::string& settingsJson = "{}") {
        // The parse result is used without a check, so the settings must be valid JSON.
        JsonValue json = *JsonValue::Parse(settingsJson).value;
        if (!json.Has("latencySeconds")) json.Set("latencySeconds", 0);
        AdNetworkSettings settings = AdNetworkSettings::Read(json);
        // The two texts are joined by the compiler, so `KOVRA_SOURCE_DIR` has to be a string
        // literal.
        std::string folder = KOVRA_SOURCE_DIR "/content/ads";
        auto network = std::make_shared<AdNetwork>(
            settings, AdWorker::ClockKind::Manual,
            [folder, settings](AdWorker& worker) {
                // The transport needs the network's own worker, so the network gets a function to
                // build it. Folder and settings are captured by copy and do not depend on this
                // method's locals.
                return std::make_shared<SandboxTransport>(worker, folder, settings);
            },
            true);
        // The local pointer ends with this method, so the returned reference relies on the
        // installed recorder and should not be used after another is installed.
        auto recorder = std::make_shared<RecordingAds>(network);
        Ads::Install(recorder);
        return *recorder;
    }
    // Started through the facade, as the splash does, and stepped until start-up has finished.
    AdsManagerImpl_GoogleAds_Basic& StartAds() {
        AdsManager::Instance()->InitAfterATTrack();
        // The cast gives null if `ns_ad_admanager_impl` picked another implementation, so tests
        // using this helper leave it at "google_basic". A method that returns a value cannot use
        // ASSERT, hence EXPECT.
        auto* impl = dynamic_cast<AdsManagerImpl_GoogleAds_Basic*>(AdsManager::Instance()->Implementation());
        EXPECT_NE(impl, nullptr);
        EXPECT_TRUE(StepUntil([&] { return impl->isInitialized(); }));
        Step(3);  // the first loads come back
        return *impl;
    }
    // The condition is tested before each frame, so one that already holds costs no frame. It is
    // evaluated again for the result, so `done` must bear repeated calls.
    template <class F>
    bool StepUntil(F done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) Step();
        return done();
    }
    // The cast is unchecked: it holds only while the recorder from `StartNetwork` is installed.
    AdScreen& Screen() { return static_cast<RecordingAds*>(Ads::Network())->inner->Screen(); }
    // Moves UTC alone; `local` stays until the test sets it.
    void AdvanceUtc(int seconds) { utc += std::chrono::seconds(seconds); }
    // Starts at 1700000000, which leaves about 447 million seconds before the 32-bit limit.
    int32_t NowSeconds() const {
        return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(utc.time_since_epoch()).count());
    }

    std::map<std::string, std::string> remote;
    std::vector<std::string> events;
    std::chrono::system_clock::time_point utc;
    LocalDateTime local;
    std::thread::id mainThread;
};

}  // namespace kovra::test
