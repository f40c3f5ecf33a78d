/*
 * Turns the `cloud` JSON member into a CloudSettings value and picks the backend class from it.
 * Read starts from the struct's defaults and overlays what the JSON holds through Text, Number and
 * Count, which log a bad member and fall back instead of failing. Addresses are checked last, and
 * a setup that cannot work is recorded in problem and problemText rather than thrown.
 * CreateCloudServices decides from that record, so it counts on settings that came through Read.
 */
#include "backends/cloud/CloudSettings.h"

#include <cstdint>
#include <filesystem>

#include "backends/cloud/HttpCloudServices.h"
#include "backends/cloud/LocalCloudServices.h"
#include "platform/log.h"

namespace kovra {

namespace {

bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::string Text(const JsonValue& cloud, const char* key, const std::string& fallback) {
    const JsonValue* v = cloud.Find(key);
    if (!v) return fallback;
    if (v->IsString()) return v->AsString();
    Log::Error(std::string("App settings: cloud.") + key + " must be a text; ignored");
    return fallback;
}

double Number(const JsonValue& cloud, const char* key, double fallback) {
    const JsonValue* v = cloud.Find(key);
    if (!v) return fallback;
    // Zero and negative numbers are treated like a wrong type: logged, and replaced by the
    // fallback.
    if (v->IsNumber() && v->AsNumber() > 0) return v->AsNumber();
    Log::Error(std::string("App settings: cloud.") + key + " must be a positive number; ignored");
    return fallback;
}

// A positive whole count (a number past the int64 range is taken as the largest).
int64_t Count(const JsonValue& cloud, const char* key, int64_t fallback) {
    // The fallback is not put through the positive test, so queueBytes can keep its default of 0
    // when the member is absent.
    double v = Number(cloud, key, static_cast<double>(fallback));
    // Casting a double beyond the int64 range is undefined, so the limit is tested first. 9.0e18
    // lies just under the maximum of about 9.22e18: 1e19 gives INT64_MAX, while 2.9 is cut to 2.
    return v >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(v);
}

}  // namespace

CloudSettings CloudSettings::Read(const JsonValue& cloud, const std::string& contentRoot, const std::string& dataFolder,
                                  const std::string& appVersion) {
    CloudSettings s;
    s.dataFolder = dataFolder;
    s.appVersion = appVersion;
    // Set before the early return below, so that the embedded backend has a file to read even when
    // `cloud` is not an object.
    s.valuesFile = (std::filesystem::path(contentRoot) / "config" / "remote_values.json").string();
    if (!cloud.IsNull() && !cloud.IsObject()) {
        Log::Error("App settings: cloud must be an object; the embedded backend is used");
        return s;
    }
    static const char* const KNOWN[] = {
        "backend",          "valuesFile",          "remoteConfigUrl",      "analyticsUrl",
        "analyticsHeaders", "fetchTimeoutSeconds", "uploadTimeoutSeconds", "queueCap",
        "queueBytes"};
    for (const auto& [key, value] : cloud.Members()) {
        bool known = false;
        // An unknown key, such as a misspelt one, is logged and changes nothing else. A new
        // setting must be added to KNOWN as well as read below, or it is reported as ignored while
        // taking effect.
        for (const char* k : KNOWN) known = known || key == k;
        if (!known) Log::Error("App settings: cloud." + key + " is not a setting of the cloud services; ignored");
    }
    s.backend = Text(cloud, "backend", s.backend);
    std::string values = Text(cloud, "valuesFile", "");
    if (!values.empty()) {
        std::filesystem::path p(values);
        s.valuesFile = p.is_absolute() ? values : (std::filesystem::path(contentRoot) / p).string();
    }
    s.remoteConfigUrl = Text(cloud, "remoteConfigUrl", "");
    s.analyticsUrl = Text(cloud, "analyticsUrl", "");
    s.fetchTimeoutSeconds = Number(cloud, "fetchTimeoutSeconds", s.fetchTimeoutSeconds);
    s.uploadTimeoutSeconds = Number(cloud, "uploadTimeoutSeconds", s.uploadTimeoutSeconds);
    s.queueCap = Count(cloud, "queueCap", s.queueCap);
    s.queueBytes = Count(cloud, "queueBytes", s.queueBytes);
    if (const JsonValue* headers = cloud.Find("analyticsHeaders")) {
        for (const auto& [name, value] : headers->Members()) {
            if (value.IsString()) s.analyticsHeaders.push_back({name, value.AsString()});
            else Log::Error("App settings: cloud.analyticsHeaders." + name + " must be a text; ignored");
        }
    }
    if (s.backend == "http") {
        if (s.analyticsUrl.size() >= 8 && s.analyticsUrl.find("/v1/logs") == std::string::npos) {
            // Dropping the slash makes a base ending in "/" become ".../v1/logs", not
            // "...//v1/logs".
            if (s.analyticsUrl.back() == '/') s.analyticsUrl.pop_back();
            s.analyticsUrl += "/v1/logs";
        }
        const std::pair<const char*, const std::string*> urls[] = {{"remoteConfigUrl", &s.remoteConfigUrl},
                                                                   {"analyticsUrl", &s.analyticsUrl}};
        for (const auto& [name, url] : urls) {
            if (IsWebAddress(*url)) continue;
            // The loop goes on after a bad address, so one problemText can name both members,
            // joined by "; ".
            s.problem = CloudDependencyStatus::UnavailableAddress;
            if (!s.problemText.empty()) s.problemText += "; ";
            s.problemText += url->empty()
                                 ? std::string("cloud.") + name + " is not set"
                                 : std::string("cloud.") + name + " must be http:// or https://, not \"" + *url + "\"";
        }
    } else if (s.backend != "local") {
        s.problem = CloudDependencyStatus::UnavailableBackend;
        s.problemText = "unknown cloud backend \"" + s.backend + "\" (local or http)";
    }
    return s;
}

std::unique_ptr<CloudServices> CreateCloudServices(const CloudSettings& settings) {
    // An "http" setup with a problem gets the local services too. They receive the same settings,
    // and their dependency check returns the recorded problem.
    if (settings.backend == "http" && settings.problem == CloudDependencyStatus::Available)
        return std::make_unique<HttpCloudServices>(settings);
    return std::make_unique<LocalCloudServices>(settings);
}

}  // namespace kovra
