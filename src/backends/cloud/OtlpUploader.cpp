#include "backends/cloud/OtlpUploader.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "backends/cloud/OtlpLogs.h"
#include "platform/json.h"
#include "platform/log.h"

namespace kovra {

namespace {
constexpr double FIRST_BACKOFF_SECONDS = 0.5;
constexpr double MAX_BACKOFF_SECONDS = 60.0;
// A collector's answer is a small ExportLogsServiceResponse; anything past this is not read.
constexpr int64_t MAX_ANSWER_BYTES = 64 << 10;

// The statuses after which the same batch may succeed later; every other 4xx and 5xx means the
// collector will never take it.
bool Retryable(int status) { return status == 429 || status == 502 || status == 503 || status == 504; }

// The partialSuccess of a 2xx answer: "N rejected (message)", empty when nothing was rejected.
std::string PartialSuccess(const std::string& body) {
    if (body.empty()) return {};
    JsonResult parsed = JsonValue::Parse(body);
    if (!parsed || !parsed.value->IsObject()) return {};
    const JsonValue* partial = parsed.value->Find("partialSuccess");
    if (!partial || !partial->IsObject()) return {};
    // int64 fields come as decimal strings in the JSON mapping, but numbers are accepted too.
    std::string rejected;
    if (const JsonValue* n = partial->Find("rejectedLogRecords"))
        rejected = n->IsString()   ? n->AsString()
                   : n->IsNumber() ? std::to_string(static_cast<int64_t>(n->AsNumber()))
                                   : "";
    std::string message = partial->GetString("errorMessage");
    if ((rejected.empty() || rejected == "0") && message.empty()) return {};
    std::string text = (rejected.empty() ? "0" : rejected) + " rejected";
    if (!message.empty()) text += " (" + message + ")";
    return text;
}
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
                           std::string serviceName, std::string serviceVersion, AnalyticsQueue& queue,
                           CloudWorker& worker)
    : url_(std::move(url)),
      headers_(std::move(headers)),
      timeoutSeconds_(timeoutSeconds),
      serviceName_(std::move(serviceName)),
      queue_(queue),
      worker_(worker),
      client_(Http::MakeClient([&worker](std::function<void()> job) { worker.Post(std::move(job)); })) {
    headers_.push_back({"Content-Type", "application/json"});
    headers_.push_back({"User-Agent", serviceName_ + "/" + serviceVersion + " OTLP-HTTP-JSON"});
}

bool OtlpUploader::Drained() {
    return !inFlight_.Pending() && queue_.PendingCount() == 0 && queue_.Store().UnsentCount() == 0;
}

void OtlpUploader::Pump() {
    if (!enabled_.load() || inFlight_.Pending()) return;
    auto now = CloudWorker::Clock::now();
    if (now < nextAttempt_ || now >= deadline_) return;
    if (!queue_.Open()) return;
    std::vector<StoredEvent> batch = queue_.Store().Unsent(BATCH);
    if (batch.empty()) return;
    firstSeq_ = batch.front().seq;
    lastSeq_ = batch.back().seq;
    batchSize_ = static_cast<int64_t>(batch.size());
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = url_;
    request.headers = headers_;
    request.body = BuildOtlpLogs(batch, queue_.InstallId(), serviceName_);
    double left = std::chrono::duration<double>(deadline_ - now).count();
    request.timeoutSeconds = std::max(0.05, std::min(timeoutSeconds_, left));
    // A redirected POST would be resent as a body-less GET (whose 2xx would look like delivery),
    // or with the custom headers to another host: an upload goes only where it was configured.
    request.maxRedirects = 0;
    request.maxBytes = MAX_ANSWER_BYTES;
    request.truncateOverMax = true;
    inFlight_ = client_->Send(std::move(request), [this](const HttpResponse& r) { OnAnswer(r); });
}

void OtlpUploader::OnAnswer(const HttpResponse& r) {
    auto now = CloudWorker::Clock::now();
    int64_t count = batchSize_;
    bool answered = r.result == HttpResult::Success || r.result == HttpResult::HttpError;
    if (answered && r.status >= 200 && r.status < 300) {
        if (failures_ > 0)
            Log::Info("Analytics: delivery to " + url_ + " works again after " + std::to_string(failures_) +
                      " failed attempts");
        failures_ = 0;
        refusals_ = 0;
        // Rejected records are not sent again: the collector has said it will not take them.
        if (std::string partial = PartialSuccess(r.body); !partial.empty())
            Log::Error("Analytics: " + url_ + " took a batch of " + std::to_string(count) +
                       " events partially: " + partial);
        NextBatch(now);
        return;
    }
    if (answered && r.status >= 400 && !Retryable(r.status)) {
        // The collector will never take this batch: it goes, and delivery goes on with the next.
        failures_ = 0;
        droppedTotal_ += count;
        // One line per refusal, but a collector that refuses everything is not echoed per batch.
        ++refusals_;
        if (refusals_ == 1 || refusals_ % 10 == 0 || r.status != lastRefusal_)
            Log::Error("Analytics: " + url_ + " refused a batch with status " + std::to_string(r.status) + "; " +
                       std::to_string(count) + " events dropped (" + std::to_string(droppedTotal_) + " so far)");
        lastRefusal_ = r.status;
        NextBatch(now);
        return;
    }
    ++failures_;
    double backoff = std::min(MAX_BACKOFF_SECONDS, FIRST_BACKOFF_SECONDS * std::pow(2.0, std::min(failures_ - 1, 20)));
    // Jitter: anywhere in the upper half, so that many clients that failed together spread out.
    backoff = std::uniform_real_distribution<double>(backoff / 2, backoff)(random_);
    double retryAfter = RetryAfterSeconds(r.Header("Retry-After"), std::chrono::system_clock::now());
    if (retryAfter > backoff) backoff = std::min(retryAfter, 3600.0);
    nextAttempt_ =
        now + std::chrono::duration_cast<CloudWorker::Clock::duration>(std::chrono::duration<double>(backoff));
    if (failures_ == 1 || failures_ % 10 == 0) {
        std::string why;
        if (!answered) why = r.error;
        else if (r.status >= 300 && r.status < 400)
            why = "status " + std::to_string(r.status) + ", redirected to \"" + r.Header("Location") +
                  "\", which is not followed; set the collector's own address";
        else why = "status " + std::to_string(r.status);
        Log::Error("Analytics: delivery to " + url_ + " failed (" + why + "), attempt " + std::to_string(failures_) +
                   "; the events stay queued, next try in " + FormatFloat(static_cast<float>(backoff)) + " s");
    }
}

void OtlpUploader::NextBatch(CloudWorker::Clock::time_point now) {
    queue_.Store().MarkSent(firstSeq_, lastSeq_);
    nextAttempt_ = now;
    worker_.Nudge();  // the next batch at once
}

}  // namespace kovra
