// Delivers the analytics queue to an OpenTelemetry collector: batches of up to 500 events POSTed
// as OTLP/HTTP JSON, removed from the queue after a 2xx answer (or a status that says the batch
// will never be taken: it is dropped, counted and logged), otherwise retried with exponential
// backoff and jitter (and the server's Retry-After). Redirects are never followed. Runs on the backend's worker thread:
// Pump is its tick, and the answers come back through the worker's jobs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "backends/cloud/AnalyticsQueue.h"
#include "backends/cloud/CloudWorker.h"
#include "platform/http.h"

namespace kovra {

class OtlpUploader {
public:
    static constexpr int BATCH = 500;

    OtlpUploader(std::string url, std::vector<HttpHeader> headers, double timeoutSeconds, std::string serviceName,
                 std::string serviceVersion, AnalyticsQueue& queue, CloudWorker& worker);

    // Worker thread: sends the next batch when none is in flight and the backoff has passed.
    void Pump();
    // Worker thread: true when nothing is in flight and nothing is left to send.
    bool Drained();
    // Any thread: nothing leaves the device until collection is enabled.
    void SetEnabled(bool enabled) { enabled_.store(enabled); }
    // Worker thread: later batches must end before this time (the clean-exit flush).
    void SetDeadline(CloudWorker::Clock::time_point deadline) { deadline_ = deadline; }

private:
    void OnAnswer(const HttpResponse& response);
    void NextBatch(CloudWorker::Clock::time_point now);

    std::string url_;
    std::vector<HttpHeader> headers_;
    double timeoutSeconds_;
    std::string serviceName_;
    AnalyticsQueue& queue_;
    CloudWorker& worker_;
    std::atomic<bool> enabled_{false};
    std::unique_ptr<HttpClient> client_;
    HttpRequestHandle inFlight_;
    int64_t firstSeq_ = 0, lastSeq_ = 0, batchSize_ = 0;
    int failures_ = 0;
    int64_t droppedTotal_ = 0;
    int refusals_ = 0, lastRefusal_ = 0;  // batches refused in a row, and the last status
    CloudWorker::Clock::time_point nextAttempt_{};
    CloudWorker::Clock::time_point deadline_ = CloudWorker::Clock::time_point::max();
    std::mt19937 random_{std::random_device{}()};
};

// Seconds of a Retry-After value (delta seconds or an HTTP date, at most 1e9), or -1 when it is neither.
double RetryAfterSeconds(const std::string& value, std::chrono::system_clock::time_point now);

}  // namespace kovra
