/*
 * Gathers analytics events and remote values on the main thread and leaves the disk and network
 * work to one worker. An event goes from LogEvent into the queue; a later Tick commits the queue
 * and then pumps the uploader, if there is one. Fetched values wait in `values_` until Activate
 * puts them in place on the main thread and posts their saving to the worker. Results of worker
 * jobs come back through OnMainThread, so `info_` and `checkProblem_` are written without a lock.
 */
#include "backends/cloud/QueuedCloudServices.h"

#include <filesystem>
#include <future>

#include "platform/log.h"
#include "platform/runtime.h"

namespace kovra {

namespace {
int64_t UnixMs(CloudTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
}  // namespace

QueuedCloudServices::QueuedCloudServices(const CloudSettings& settings, bool upload) : settings_(settings) {
    namespace fs = std::filesystem;
    valuesPath_ = (fs::path(settings_.dataFolder) / "remote_config.json").string();
    // The values of the last activation serve until this start's own fetch has been activated.
    RemoteValuesSnapshot kept = LoadRemoteValues(valuesPath_);
    // Zero means that no fetch time is known, as when the file is missing; `info_.fetchTime` then
    // keeps its initial value.
    if (kept.fetchTimeMs > 0) info_.fetchTime = CloudTime(std::chrono::milliseconds(kept.fetchTimeMs));
    values_.SetActivated(std::move(kept));
    // Built before the worker, because Tick uses `queue_` without a null check.
    queue_ = std::make_unique<AnalyticsQueue>((fs::path(settings_.dataFolder) / "analytics.db").string(),
                                              settings_.appVersion, settings_.queueCap, settings_.queueBytes);
    worker_ = std::make_unique<CloudWorker>([this] { Tick(); }, COMMIT_INTERVAL);
    if (upload) {
        uploader_ = std::make_unique<OtlpUploader>(settings_.analyticsUrl, settings_.analyticsHeaders,
                                                   settings_.uploadTimeoutSeconds, settings_.serviceName,
                                                   settings_.appVersion, *queue_, *worker_);
    }
}

QueuedCloudServices::~QueuedCloudServices() { Shutdown(); }

void QueuedCloudServices::Shutdown() {
    // A null `worker_` marks a shutdown already done, which is how the destructor can call this
    // again.
    if (!worker_) return;
    auto deadline = CloudWorker::Clock::now() + EXIT_FLUSH_LIMIT;
    if (uploader_) {
        // Posted rather than called here, so that the deadline is set on the thread that also runs
        // Pump. Stop gets the same time point, so both count the limit from one moment.
        worker_->Post([this, deadline] { uploader_->SetDeadline(deadline); });
        worker_->Stop([this] { return uploader_->Drained(); }, deadline);
    } else {
        worker_->Stop();
    }
    // The worker is gone: nothing calls the uploader any more, and its client may go.
    uploader_.reset();
    // Goes after the uploader, which was handed a reference to it at construction.
    worker_.reset();
}

void QueuedCloudServices::Tick() {
    queue_->Commit();
    if (uploader_) uploader_->Pump();
}

// The job refers to the local `done`, which the wait keeps alive until the value is set. Calling
// this from a worker job would block for good, since the posted job could not start; after
// Shutdown there is no worker to post to.
void QueuedCloudServices::CommitNow() {
    std::promise<void> done;
    worker_->Post([&] {
        queue_->Commit();
        done.set_value();
    });
    done.get_future().wait();
}

void QueuedCloudServices::OnMainThread(std::function<void()> work) {
    // The token dies with this object, so a job still waiting in the main thread's queue finds it
    // expired and skips `work`, which usually captures `this`.
    std::weak_ptr<int> alive = alive_;
    MainThread::Post([alive, work = std::move(work)] {
        if (alive.lock()) work();
    });
}

void QueuedCloudServices::CheckDependencies(std::function<void(CloudDependencyStatus)> done) {
    struct Checked {
        CloudDependencyStatus status;
        std::string problem;
    };
    OnWorkerThenMain<Checked>(
        [this] {
            std::string problem;
            CloudDependencyStatus status = CheckOnWorker(problem);
            // The base CheckOnWorker leaves `problem` empty, so its failures get the text from the
            // settings; a backend that fills in its own reason keeps it.
            if (status != CloudDependencyStatus::Available && problem.empty()) problem = settings_.problemText;
            return Checked{status, problem};
        },
        [this, done = std::move(done)](Checked checked) {
            // The caller writes the one error line of a failed check, with this reason in it.
            checkProblem_ = checked.problem;
            // Runs after the reason is stored, so the callback can already read it through
            // DependencyProblem.
            if (done) done(checked.status);
        });
}

std::string QueuedCloudServices::DependencyProblem() const { return checkProblem_; }

void QueuedCloudServices::SetAnalyticsCollectionEnabled(bool enabled) {
    // Without an uploader the switch has no effect. LogEvent does not look at it either way.
    if (uploader_) uploader_->SetEnabled(enabled);
}

void QueuedCloudServices::LogEvent(std::string_view name, std::vector<CloudParameter> parameters) {
    queue_->Append(name, std::move(parameters));
}

void QueuedCloudServices::SetDefaults(std::vector<std::pair<std::string, std::string>> defaults) {
    RemoteValueMap map;
    // For a key given twice the last value wins: {"a","1"} followed by {"a","2"} leaves "2". The
    // finished map replaces the earlier defaults as a whole.
    for (auto& [key, value] : defaults) map[std::move(key)] = std::move(value);
    values_.SetDefaults(std::move(map));
}

void QueuedCloudServices::Activate() {
    // Applied at the start of the next frame and kept on the worker: the caller does not wait.
    OnMainThread([this] {
        std::optional<RemoteValuesSnapshot> activated = values_.Activate();
        if (!activated) return;
        // The job owns its copies of the path and the snapshot, so later changes to `values_`
        // cannot reach the file being written.
        worker_->Post([path = valuesPath_, snapshot = std::move(*activated)] { SaveRemoteValues(path, snapshot); });
    });
}

// Stamps the snapshot and `info_` with the same time. GetValue does not see the new values until
// Activate, and a second fetch before that replaces the first.
void QueuedCloudServices::FetchSucceeded(RemoteValuesSnapshot fetched) {
    CloudTime now = std::chrono::system_clock::now();
    fetched.fetchTimeMs = UnixMs(now);
    values_.SetFetched(std::move(fetched));
    info_.lastFetchStatus = CloudLastFetchStatus::Success;
    info_.lastFetchFailureReason = CloudFetchFailureReason::None;
    info_.fetchTime = now;
}

// An empty `why` records the failure without an error line. `fetchTime` stays at the last success,
// while the throttle end is overwritten even when the caller leaves it at its default.
void QueuedCloudServices::FetchFailed(const std::string& why, CloudFetchFailureReason reason, CloudTime throttledEnd) {
    if (!why.empty()) Log::Error("Remote config: " + why);
    info_.lastFetchStatus = CloudLastFetchStatus::Failure;
    info_.lastFetchFailureReason = reason;
    info_.throttledEndTime = throttledEnd;
}

}  // namespace kovra
