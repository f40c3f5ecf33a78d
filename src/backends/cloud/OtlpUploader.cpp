/*
 * Moves stored events to the collector one batch at a time. Pump picks a batch, remembers its
 * first and last sequence numbers and sends it; OnAnswer then either marks that range as sent and
 * nudges the worker for the next batch, or sets the earliest time of another try. A failed batch
 * is not kept here: the next Pump reads unsent events from the store again. Both run on the worker
 * thread, so only the enabled flag is atomic.
 */
#include "backends/cloud/OtlpUploader.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "backends/cloud/OtlpLogs.h"
#include "platform/log.h"

namespace kovra {

namespace {
constexpr double FIRST_BACKOFF_SECONDS = 0.5;
constexpr double MAX_BACKOFF_SECONDS = 60.0;
}  // namespace

double RetryAfterSeconds(const std::string& value, std::chrono::system_clock::time_point now) {
    if (value.empty()) return -1;
    // More than nine digits skip the conversion and count as the 1e9 cap, so no length of number
    // can make stod throw.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return value.size() > 9 ? 1e9 : std::stod(value);
    }
    // The whole text must match, so anything after GMT gives -1. timegm reads the fields as UTC
    // whatever the local time zone is; a date already past becomes 0, which differs from the -1 of
    // an unreadable value.
    std::tm parts{};
    const char* end = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    if (!end || *end) return -1;
    double seconds = std::difftime(timegm(&parts), std::chrono::system_clock::to_time_t(now));
    // Capped as the seconds form is: a far date must still fit the clocks' durations.
    return std::clamp(seconds, 0.0, 1e9);
}

OtlpUploader::OtlpUploader(std::string url, std::vector<HttpHeader> headers, double timeoutSeconds,
                           std::string serviceName, AnalyticsQueue& queue, CloudWorker& worker)
    : url_(std::move(url)),
      headers_(std::move(headers)),
      timeoutSeconds_(timeoutSeconds),
      serviceName_(std::move(serviceName)),
      queue_(queue),
      worker_(worker),
      client_(Http::MakeClient([&worker](std::function<void()> job) { worker.Post(std::move(job)); })) {
    headers_.push_back({"Content-Type", "application/json"});
}

bool OtlpUploader::Drained() {
    return !inFlight_.Pending() && queue_.PendingCount() == 0 && queue_.Store().UnsentCount() == 0;
}

void OtlpUploader::Pump() {
    if (!enabled_.load() || inFlight_.Pending()) return;
    auto now = CloudWorker::Clock::now();
    // The deadline is the clock's maximum until SetDeadline, so in normal running only the backoff
    // holds a batch back.
    if (now < nextAttempt_ || now >= deadline_) return;
    if (!queue_.Open()) return;
    std::vector<StoredEvent> batch = queue_.Store().Unsent(BATCH);
    if (batch.empty()) return;
    // One pair of numbers is enough because no second batch starts while this one is in flight.
    firstSeq_ = batch.front().seq;
    lastSeq_ = batch.back().seq;
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = url_;
    request.headers = headers_;
    request.body = BuildOtlpLogs(batch, queue_.InstallId(), serviceName_);
    double left = std::chrono::duration<double>(deadline_ - now).count();
    // With 0.3 s left before the deadline, a 10 s limit shrinks to 0.3 s; the floor keeps the
    // limit above zero.
    request.timeoutSeconds = std::max(0.05, std::min(timeoutSeconds_, left));
    inFlight_ = client_->Send(std::move(request), [this](const HttpResponse& r) { OnAnswer(r); });
}

void OtlpUploader::OnAnswer(const HttpResponse& r) {
    auto now = CloudWorker::Clock::now();
    if (r.result == HttpResult::Success && r.status >= 200 && r.status < 300) {
        if (failures_ > 0)
            Log::Info("Analytics: delivery to " + url_ + " works again after " + std::to_string(failures_) +
                      " failed attempts");
        failures_ = 0;
        queue_.Store().MarkSent(firstSeq_, lastSeq_);
        nextAttempt_ = now;
        worker_.Nudge();  // the next batch at once
        return;
    }
    ++failures_;
    // Doubles from 0.5 s: the fourth failure gives 4 s, and the eighth would give 64 s but is held
    // at 60. The exponent is bounded so that a long outage cannot overflow it.
    double backoff = std::min(MAX_BACKOFF_SECONDS, FIRST_BACKOFF_SECONDS * std::pow(2.0, std::min(failures_ - 1, 20)));
    // Jitter: anywhere in the upper half, so that many clients that failed together spread out.
    backoff = std::uniform_real_distribution<double>(backoff / 2, backoff)(random_);
    double retryAfter = RetryAfterSeconds(r.Header("Retry-After"), std::chrono::system_clock::now());
    // The server can only lengthen the wait, up to an hour: 7200 becomes 3600, while -1 changes
    // nothing.
    if (retryAfter > backoff) backoff = std::min(retryAfter, 3600.0);
    nextAttempt_ =
        now + std::chrono::duration_cast<CloudWorker::Clock::duration>(std::chrono::duration<double>(backoff));
    // Logs the first failure and then each tenth, so a long outage does not flood the log.
    if (failures_ == 1 || failures_ % 10 == 0) {
        std::string why = r.result == HttpResult::Success ? "status " + std::to_string(r.status) : r.error;
        Log::Error("Analytics: delivery to " + url_ + " failed (" + why + "), attempt " + std::to_string(failures_) +
                   "; the events stay queued, next try in " + FormatFloat(static_cast<float>(backoff)) + " s");
    }
}

}  // namespace kovra
