// A headless world with our ad network installed over the game's sandbox adverts (or any
// transport a test gives), its clock moved by the frames. Loads are waited for frame by frame;
// events the network raises on its thread are recorded with the thread they came from.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>

#include "backends/ads/AdNetwork.h"
#include "backends/ads/AdScreen.h"
#include "backends/ads/SandboxTransport.h"
#include "platform/runtime.h"
#include "support/WorldFixture.h"

namespace kovra::test {

// Nothing of the network exists until a test calls Start after SetUp. From then on Ads and the
// fixture work with the same network, and LoadAndWait moves it on by stepping frames.
class AdNetworkWorld : public WorldFixture {
protected:
    // The network goes first, while what its transport uses still stands; only then may a subclass
    // drop its own objects in BeforeEngineEnds. Tests that run several settings call this by hand,
    // each time followed by SetUp.
    void TearDown() override {
        Ads::Install(nullptr);
        network.reset();
        BeforeEngineEnds();
        WorldFixture::TearDown();
    }
    virtual void BeforeEngineEnds() {}

    // settingsJson has to be valid JSON, because the parsed value is dereferenced straight away. A
    // null transport selects the sandbox one.
    AdNetwork& Start(const std::string& settingsJson = "{}", AdNetwork::TransportFactory transport = nullptr) {
        JsonValue json = *JsonValue::Parse(settingsJson).value;
        // Loads get no added delay unless the test names its own latency, such as 0.5.
        if (!json.Has("latencySeconds")) json.Set("latencySeconds", 0);
        AdNetworkSettings settings = AdNetworkSettings::Read(json);
        if (!transport) {
            std::string folder = KOVRA_SOURCE_DIR "/content/ads";
            transport = [folder, settings](AdWorker& w) {
                return std::make_shared<SandboxTransport>(w, folder, settings);
            };
        }
        network = std::make_shared<AdNetwork>(settings, AdWorker::ClockKind::Manual, transport, true);
        Ads::Install(network);
        network->Initialize([](const InitializationStatus&) {});
        return *network;
    }

    // What one advert's events looked like, in order, and on which threads they came.
    struct Recorder {
        std::mutex mutex;
        std::vector<std::string> events;
        // Cleared by the first event that arrives on the thread that built the recorder. It also
        // stays true when no event came, so check Events() too.
        bool offMainThread = true;
        std::thread::id main = std::this_thread::get_id();
        void Add(const std::string& e) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(e);
            if (std::this_thread::get_id() == main) offMainThread = false;
        }
        std::vector<std::string> Events() {
            std::lock_guard<std::mutex> lock(mutex);
            return events;
        }
    };

    // The handlers hold r by reference, so the recorder has to outlive the events the advert can
    // still raise.
    template <class Ad>
    void Watch(Ad& ad, Recorder& r) {
        ad.OnAdFullScreenContentOpened.Add([&r] { r.Add("opened"); });
        ad.OnAdFullScreenContentClosed.Add([&r] { r.Add("closed"); });
        ad.OnAdFullScreenContentFailed.Add([&r](const AdError& e) { r.Add("failed: " + e.message); });
        ad.OnAdImpressionRecorded.Add([&r] { r.Add("impression"); });
        ad.OnAdClicked.Add([&r] { r.Add("clicked"); });
        ad.OnAdPaid.Add(
            [&r](const AdValue& v) { r.Add("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode); });
    }

    // Loads one advert of a format and waits for it; the error text when it fails.
    template <class Ad, class LoadFn>
    std::shared_ptr<Ad> LoadAndWait(LoadFn load, std::string* error = nullptr, int maxFrames = 2000) {
        struct Result {
            std::mutex mutex;
            bool done = false;
            std::shared_ptr<Ad> ad;
            std::string error;
        };
        // Shared with the callback, which can still write to it after the wait has given up.
        auto result = std::make_shared<Result>();
        load([result](std::shared_ptr<Ad> ad, std::optional<AdError> e) {
            std::lock_guard<std::mutex> lock(result->mutex);
            result->done = true;
            result->ad = std::move(ad);
            if (e) result->error = e->ToString();
        });
        for (int i = 0; i < maxFrames; ++i) {
            {
                // The lock ends with this block, so the callback is not held up while a frame
                // runs.
                std::lock_guard<std::mutex> lock(result->mutex);
                if (result->done) break;
            }
            Step();
            // Frames move only the manual clock, so later ones sleep to let real time pass: of
            // 2000 frames, those after the first 61 add up to at least 3.8 s.
            if (i > 60) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a real server's answer
        }
        std::lock_guard<std::mutex> lock(result->mutex);
        // "no answer" sets a wait that ran out apart from a load that failed.
        if (error) *error = result->done ? result->error : "no answer";
        return result->ad;
    }
    std::shared_ptr<RewardedAd> LoadRewarded(std::string* error = nullptr) {
        return LoadAndWait<RewardedAd>([this](auto done) { network->LoadRewarded("unit/r", {}, done); }, error);
    }
    std::shared_ptr<InterstitialAd> LoadInterstitial(std::string* error = nullptr) {
        return LoadAndWait<InterstitialAd>([this](auto done) { network->LoadInterstitial("unit/i", {}, done); }, error);
    }
    std::vector<std::string> TrackingLines() const {
        std::vector<std::string> out;
        // rfind at position 0 is a starts-with test, and 28 is the length of that prefix, so what
        // is left is the bare tracking address.
        for (const auto& [level, line] : logLines)
            if (line.rfind("AdNetwork sandbox: tracking ", 0) == 0) out.push_back(line.substr(28));
        return out;
    }

    std::shared_ptr<AdNetwork> network;
};

}  // namespace kovra::test
