// Cloud services for tests of the game and the service layer: answers on the next frame, as the
// real backends do, with a dependency status and fetch outcome of the test's choosing, and records
// every event as a line "name param=value ...". The real backends have tests of their own.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/cloud.h"
#include "platform/runtime.h"

namespace kovra::test {

class RecordingCloud final : public CloudServices {
public:
    CloudDependencyStatus dependency = CloudDependencyStatus::Available;
    bool answers = true;  // false: the dependency check never ends (services that do not come up)
    CloudTaskStatus fetchOutcome = CloudTaskStatus::Completed;
    CloudRemoteConfigInfo info{CloudLastFetchStatus::Success, CloudFetchFailureReason::None, {}, {}};
    std::map<std::string, std::string, std::less<>> remote;  // applied by Activate
    std::function<void(const std::string& line)> onEvent;    // called as each event is logged

    std::vector<std::string> events;
    int dependencyChecks = 0;
    int fetches = 0;
    int activations = 0;
    bool collecting = false;

    size_t Count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& e : events) n += e == line;
        return n;
    }
    // Events with this name, whatever their parameters.
    size_t CountNamed(const std::string& name) const {
        size_t n = 0;
        for (const std::string& e : events) n += e == name || e.rfind(name + " ", 0) == 0;
        return n;
    }

    void CheckDependencies(std::function<void(CloudDependencyStatus)> done) override {
        ++dependencyChecks;
        if (!answers) return;
        CloudDependencyStatus status = dependency;
        MainThread::Post([done = std::move(done), status] { done(status); });
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override { collecting = enabled; }
    void LogEvent(std::string_view name, std::vector<CloudParameter> parameters = {}) override {
        std::string line(name);
        for (const CloudParameter& p : parameters) line += " " + p.name + "=" + p.value;
        events.push_back(line);
        if (onEvent) onEvent(line);
    }
    using CloudServices::LogEvent;
    void SetDefaults(std::vector<std::pair<std::string, std::string>> defaults) override {
        defaults_.clear();
        for (auto& [k, v] : defaults) defaults_[k] = v;
    }
    void Fetch(double, std::function<void(CloudTaskStatus)> done) override {
        ++fetches;
        CloudTaskStatus outcome = fetchOutcome;
        MainThread::Post([done = std::move(done), outcome] { done(outcome); });
    }
    // A remote value, active at once (as if fetched and activated earlier).
    void SetRemote(std::string key, std::string value) {
        remote.insert_or_assign(std::move(key), std::move(value));
        activated_ = remote;
    }
    void Activate() override {
        ++activations;
        activated_ = remote;
    }
    CloudRemoteConfigInfo Info() const override { return info; }
    CloudValue GetValue(std::string_view key) const override {
        if (auto it = activated_.find(key); it != activated_.end()) return {it->second, CloudValue::Source::Remote};
        if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, CloudValue::Source::Default};
        return {};
    }

private:
    std::map<std::string, std::string, std::less<>> defaults_;
    std::map<std::string, std::string, std::less<>> activated_;
};

}  // namespace kovra::test
