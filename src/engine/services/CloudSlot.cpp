// The installed cloud services and the stand-in used when none is installed (tests of parts that
// never reach the cloud, tools). Main thread only.
#include <map>

#include "platform/cloud.h"
#include "platform/runtime.h"

namespace kovra {

const char* CloudDependencyStatusName(CloudDependencyStatus status) {
    switch (status) {
        case CloudDependencyStatus::Available: return "Available";
        case CloudDependencyStatus::UnavailableNotInstalled: return "UnavailableNotInstalled";
        case CloudDependencyStatus::UnavailableBackend: return "UnavailableBackend";
        case CloudDependencyStatus::UnavailableAddress: return "UnavailableAddress";
        case CloudDependencyStatus::UnavailableValuesFile: return "UnavailableValuesFile";
        case CloudDependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

namespace {

class AbsentCloudServices final : public CloudServices {
public:
    void CheckDependencies(std::function<void(CloudDependencyStatus)> done) override {
        // The callback moves into the posted task and so outlives this call; an empty one is
        // skipped, since calling an empty std::function throws.
        MainThread::Post([done = std::move(done)] {
            if (done) done(CloudDependencyStatus::UnavailableNotInstalled);
        });
    }
    void SetAnalyticsCollectionEnabled(bool) override {}
    void LogEvent(std::string_view, std::vector<CloudParameter>) override {}
    void SetDefaults(std::vector<std::pair<std::string, std::string>> defaults) override {
        // Each call replaces the whole set, so keys from an earlier call do not linger.
        defaults_.clear();
        for (auto& [key, value] : defaults) defaults_[key] = value;
    }
    void Fetch(double, std::function<void(CloudTaskStatus)> done) override {
        MainThread::Post([done = std::move(done)] {
            if (done) done(CloudTaskStatus::Faulted);
        });
    }
    void Activate() override {}
    CloudRemoteConfigInfo Info() const override {
        CloudRemoteConfigInfo info;
        info.lastFetchStatus = CloudLastFetchStatus::Failure;
        info.lastFetchFailureReason = CloudFetchFailureReason::Error;
        return info;
    }
    CloudValue GetValue(std::string_view key) const override {
        auto it = defaults_.find(std::string(key));
        if (it == defaults_.end()) return {};
        return {it->second, CloudValue::Source::Default};
    }

private:
    std::map<std::string, std::string> defaults_;
};

std::unique_ptr<CloudServices>& Slot() {
    static std::unique_ptr<CloudServices> slot;
    return slot;
}

}  // namespace

namespace Cloud {

CloudServices& Services() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<AbsentCloudServices>();
    return *slot;
}

void Install(std::unique_ptr<CloudServices> services) {
    // The old services go first, so that their shut-down (flush, threads) ends before the new start.
    Slot().reset();
    Slot() = std::move(services);
}

}  // namespace Cloud
}  // namespace kovra
