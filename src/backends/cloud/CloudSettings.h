// The `cloud` member of the app settings, read once at start-up into plain values, and the
// choice of backend it names. Any thread that owns the value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/cloud.h"
#include "platform/http.h"
#include "platform/json.h"

namespace kovra {

struct CloudSettings {
    std::string backend = "local";             // "local" (embedded) or "http"
    std::string valuesFile;                    // local: JSON object of remote values
    std::string remoteConfigUrl;               // http: GET, one JSON object of key to text
    std::string analyticsUrl;                  // http: an OTLP/HTTP collector (base address or .../v1/logs)
    std::vector<HttpHeader> analyticsHeaders;  // sent with every upload (an API key, say)
    double fetchTimeoutSeconds = 5.0;
    double uploadTimeoutSeconds = 10.0;
    int64_t queueCap = 100000;
    int64_t queueBytes = 0;  // the queue file's room; 0: a sixteenth of the data folder's volume
    std::string dataFolder;
    std::string appVersion;
    std::string serviceName = "kovra";
    // Why the settings cannot work (Available when they can); the dependency check reports it.
    CloudDependencyStatus problem = CloudDependencyStatus::Available;
    std::string problemText;

    // `cloud` may be null (no member: the embedded backend). Relative paths are taken from the
    // content folder. Bad member types log an error line and keep the default.
    static CloudSettings Read(const JsonValue& cloud, const std::string& contentRoot, const std::string& dataFolder,
                              const std::string& appVersion);
};

// The backend the settings name (an unknown one still keeps analytics locally, and fails the
// dependency check).
std::unique_ptr<CloudServices> CreateCloudServices(const CloudSettings& settings);

}  // namespace kovra
