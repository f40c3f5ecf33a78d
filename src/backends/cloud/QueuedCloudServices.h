// What both cloud backends share: the analytics queue with its worker (and, when an address is
// given, its uploader), the remote values with their kept copy, the fetch information and the
// dependency check. The backends add how a fetch reaches its values. Main thread, except where
// a job says it runs on the worker.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "backends/cloud/AnalyticsQueue.h"
#include "backends/cloud/CloudSettings.h"
#include "backends/cloud/CloudWorker.h"
#include "backends/cloud/OtlpUploader.h"
#include "backends/cloud/RemoteValues.h"
#include "platform/cloud.h"

namespace kovra {

class QueuedCloudServices : public CloudServices {
public:
    static constexpr std::chrono::milliseconds COMMIT_INTERVAL{100};
    static constexpr std::chrono::milliseconds EXIT_FLUSH_LIMIT{1000};

    ~QueuedCloudServices() override;

    void CheckDependencies(std::function<void(CloudDependencyStatus)> done) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void LogEvent(std::string_view name, std::vector<CloudParameter> parameters = {}) override;
    using CloudServices::LogEvent;
    void SetDefaults(std::vector<std::pair<std::string, std::string>> defaults) override;
    void Activate() override;
    CloudRemoteConfigInfo Info() const override { return info_; }
    CloudValue GetValue(std::string_view key) const override { return values_.Get(key); }
    std::string DependencyProblem() const override;

    // Ends the background work: analytics are committed and, with an uploader, delivered for at
    // most EXIT_FLUSH_LIMIT. Each backend's destructor calls it first, so that the worker never
    // meets a half-destroyed object. Idempotent.
    void Shutdown();
    // Writes what has gathered now and waits for it (tests and tools; not for the game loop).
    void CommitNow();
    const std::string& RemoteValuesPath() const { return valuesPath_; }

protected:
    QueuedCloudServices(const CloudSettings& settings, bool upload);
    // Runs on the worker: the backend's own reasons why it cannot work.
    virtual CloudDependencyStatus CheckOnWorker(std::string& problem) {
        (void)problem;
        return settings_.problem;
    }
    // Main thread: records a successful fetch (values waiting for activation) or a failure.
    void FetchSucceeded(RemoteValuesSnapshot fetched);
    void FetchFailed(const std::string& why, CloudFetchFailureReason reason = CloudFetchFailureReason::Error,
                     CloudTime throttledEnd = {});
    // Posts `work` to the main thread; it does not run once these services are gone.
    void OnMainThread(std::function<void()> work);
    // Runs `work` on the worker and hands its result to `then` on the main thread at the start of
    // the next frame, which waits for the worker if it has not finished yet. So a completion
    // always comes one frame after its request, and a headless run stays reproducible.
    template <class T>
    void OnWorkerThenMain(std::function<T()> work, std::function<void(T)> then) {
        auto result = std::make_shared<std::promise<T>>();
        auto future = std::make_shared<std::future<T>>(result->get_future());
        worker_->Post([result, work = std::move(work)] { result->set_value(work()); });
        OnMainThread([future, then = std::move(then)] { then(future->get()); });
    }

    CloudSettings settings_;
    RemoteValues values_;
    CloudRemoteConfigInfo info_;
    std::unique_ptr<CloudWorker> worker_;

private:
    void Tick();

    std::string valuesPath_;
    std::unique_ptr<AnalyticsQueue> queue_;
    std::unique_ptr<OtlpUploader> uploader_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::string checkProblem_;  // main thread: the last failed check's reason
};

}  // namespace kovra
