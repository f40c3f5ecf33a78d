// Cloud services: the dependency check, analytics events and the remote configuration, behind one
// interface. The app installs one implementation at start-up (Cloud::Install); every completion
// reaches the caller on the main thread. All calls: main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra {

// Outcome of the dependency check: Available, or the reason the configured services cannot work.
enum class CloudDependencyStatus {
    Available,
    UnavailableNotInstalled,  // no cloud services were installed in this process
    UnavailableBackend,       // the configured backend name is unknown
    UnavailableAddress,       // a configured address is not http:// or https://
    UnavailableValuesFile,    // the remote values file cannot be read
    UnavailableOther,
};
// The status as the log spells it ("Available", "UnavailableBackend", ...).
const char* CloudDependencyStatusName(CloudDependencyStatus status);

// How an asynchronous operation (a fetch) ended.
enum class CloudTaskStatus { Canceled, Faulted, Completed };

enum class CloudLastFetchStatus { Success, Failure, Pending };
enum class CloudFetchFailureReason { None, Throttled, Error };

using CloudTime = std::chrono::system_clock::time_point;

struct CloudRemoteConfigInfo {
    CloudLastFetchStatus lastFetchStatus = CloudLastFetchStatus::Pending;
    CloudFetchFailureReason lastFetchFailureReason = CloudFetchFailureReason::None;
    CloudTime throttledEndTime{};  // meaningful when the reason is Throttled
    CloudTime fetchTime{};         // time of the last successful fetch (epoch when none)
};

// A remote value as text, and where it came from.
struct CloudValue {
    enum class Source { Static, Default, Remote };  // Static: neither remote nor default (empty)
    std::string text;
    Source source = Source::Static;
};

struct CloudParameter {
    std::string name;
    std::string value;
};

class CloudServices {
public:
    // The analytics service's own parameter names for a level and for an item identifier.
    static constexpr const char* PARAMETER_LEVEL = "level";
    static constexpr const char* PARAMETER_ITEM_ID = "item_id";

    virtual ~CloudServices() = default;

    // Checks in the background whether the configured services can work; `done` runs on the main
    // thread with the status.
    virtual void CheckDependencies(std::function<void(CloudDependencyStatus)> done) = 0;
    // After a failed check: what in the settings is at fault, for the log ("" when unknown).
    virtual std::string DependencyProblem() const { return {}; }

    // Analytics. Events logged before collection is enabled are kept all the same. Logging only
    // appends to memory: no disk or network on the calling thread.
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void LogEvent(std::string_view name, std::vector<CloudParameter> parameters = {}) = 0;
    void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) {
        LogEvent(name, std::vector<CloudParameter>{{std::string(parameter), std::string(value)}});
    }

    // Remote configuration. Defaults apply to keys without an activated remote value.
    virtual void SetDefaults(std::vector<std::pair<std::string, std::string>> defaults) = 0;
    // Asks for current values, held ones older than `cacheExpirationSeconds` counting as stale
    // (0: always ask); `done` runs on the main thread. Fetched values apply after Activate.
    virtual void Fetch(double cacheExpirationSeconds, std::function<void(CloudTaskStatus)> done) = 0;
    // Makes the last fetched values the active ones, in the background (they keep across starts).
    virtual void Activate() = 0;
    virtual CloudRemoteConfigInfo Info() const = 0;
    // The activated remote value, else the registered default, else empty text.
    virtual CloudValue GetValue(std::string_view key) const = 0;
};

namespace Cloud {
// The installed services; when none is installed, a stand-in whose dependency check reports
// UnavailableNotInstalled and which drops events.
CloudServices& Services();
// Replaces the installed services (nullptr: back to the stand-in). The previous one is destroyed
// here, which ends its background work (analytics are flushed for at most a second).
void Install(std::unique_ptr<CloudServices> services);
}  // namespace Cloud

}  // namespace kovra
