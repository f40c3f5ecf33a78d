/*
 * Fetches the remote configuration over HTTP and turns each kind of answer into a fetch result.
 * Fetch sends the request with the ETag of the activated values, and OnAnswer sorts the reply into
 * throttled, unchanged, new values or failure. Each path records its outcome through
 * FetchSucceeded or FetchFailed before the caller's callback runs, so the callback finds the state
 * up to date.
 */
#include "backends/cloud/HttpCloudServices.h"

#include "backends/cloud/OtlpUploader.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace kovra {

namespace {
constexpr int64_t MAX_CONFIG_BYTES = 1 << 20;
}

void HttpCloudServices::Fetch(double cacheExpirationSeconds, std::function<void(CloudTaskStatus)> done) {
    (void)cacheExpirationSeconds;  // nothing is cached here: the server's ETag stands in for it
    info_.lastFetchStatus = CloudLastFetchStatus::Pending;
    HttpRequest request;
    request.url = settings_.remoteConfigUrl;
    request.timeoutSeconds = settings_.fetchTimeoutSeconds;
    request.maxBytes = MAX_CONFIG_BYTES;
    request.headers.push_back({"Accept", "application/json"});
    // The tag must belong to the activated values, because a 304 has no body and OnAnswer then
    // reuses exactly those values.
    const std::string& etag = values_.Activated().etag;
    if (!etag.empty()) request.headers.push_back({"If-None-Match", etag});
    // The splash waits on this answer: on the wall clock, and a headless run paces its frames.
    fetch_ = Http::Send(std::move(request), [this, done = std::move(done),
                                             wait = NetworkWait::Hold()](const HttpResponse& r) { OnAnswer(r, done); });
}

void HttpCloudServices::OnAnswer(const HttpResponse& r, const std::function<void(CloudTaskStatus)>& done) {
    const std::string& url = settings_.remoteConfigUrl;
    bool ok = false;
    // Tested before r.result, so throttling is recognised whatever result the client gives these
    // statuses.
    if (r.status == 429 || r.status == 503) {
        double seconds = RetryAfterSeconds(r.Header("Retry-After"), std::chrono::system_clock::now());
        // RetryAfterSeconds gives -1 for a missing or unreadable header. A 0 is a valid answer and
        // is kept.
        if (seconds < 0) seconds = DEFAULT_THROTTLE_SECONDS;
        auto end = std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                          std::chrono::duration<double>(seconds));
        FetchFailed("", CloudFetchFailureReason::Throttled, std::chrono::time_point_cast<CloudTime::duration>(end));
    } else if (r.result == HttpResult::Success && r.status == 304) {
        // Unchanged since the kept values: they are fetched again as they are.
        FetchSucceeded(values_.Activated());
        ok = true;
    } else if (r.result == HttpResult::Success && r.status == 200) {
        RemoteValuesSnapshot fetched;
        std::string error;
        if (ParseRemoteValues(r.body, url, fetched.values, error)) {
            // The tag is stored only once the body has parsed, so a tag is not kept for values
            // that could not be read.
            fetched.etag = r.Header("ETag");
            FetchSucceeded(std::move(fetched));
            ok = true;
        } else {
            FetchFailed(error);
        }
    } else if (r.result == HttpResult::Success) {
        FetchFailed(url + " answered with status " + std::to_string(r.status) + ", not 200 or 304");
    } else {
        FetchFailed(r.error);
    }
    // `done` may be empty. Throttling counts as Faulted here; the reason was passed to
    // FetchFailed.
    if (done) done(ok ? CloudTaskStatus::Completed : CloudTaskStatus::Faulted);
}

}  // namespace kovra
