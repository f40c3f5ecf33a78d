// The HTTP cloud backend: the remote configuration is a GET of one JSON object of key to text
// (with If-None-Match, a time limit, and 429/503 with Retry-After reported as throttling); the
// analytics queue is delivered to an OpenTelemetry collector. Main thread.
#pragma once

#include "backends/cloud/QueuedCloudServices.h"
#include "platform/http.h"

namespace kovra {

class HttpCloudServices final : public QueuedCloudServices {
public:
    static constexpr double DEFAULT_THROTTLE_SECONDS = 60.0;  // 429/503 without a usable Retry-After

    explicit HttpCloudServices(const CloudSettings& settings) : QueuedCloudServices(settings, true) {}
    ~HttpCloudServices() override { Shutdown(); }

    void Fetch(double cacheExpirationSeconds, std::function<void(CloudTaskStatus)> done) override;

private:
    void OnAnswer(const HttpResponse& response, const std::function<void(CloudTaskStatus)>& done);
    HttpRequestHandle fetch_;  // dropped with the services: no answer after they are gone
};

}  // namespace kovra
