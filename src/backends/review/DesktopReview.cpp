/*
 * Hands out review clients that share one settings object and run a two-step flow. A request
 * issues an id; a launch accepts that id once, consults the quota file and then shows the dialog
 * or only logs. The launch callback tells the caller that the flow ended, not whether a dialog
 * appeared.
 */
#include "backends/review/DesktopReview.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "backends/review/ReviewDialog.h"
#include "backends/review/ReviewQuota.h"
#include "platform/engine.h"
#include "platform/json.h"

namespace kovra {

namespace {

class DesktopReviewClient final : public ReviewClient {
public:
    explicit DesktopReviewClient(std::shared_ptr<DesktopReviewSettings> settings) : settings_(std::move(settings)) {}

    void RequestReviewFlow(std::function<void(ReviewErrorCode, ReviewInfo)> done) override {
        // Incrementing first makes ids start at 1, which leaves 0 to mean that no flow is open.
        // The counter is shared by all clients, so one client's id never matches another's. A
        // second request replaces the first: after ids 1 and 2, launching with 1 is refused.
        uint64_t id = ++nextId_;
        issued_ = id;
        // Completes later, as a store's service does.
        MainThread::Post([done = std::move(done), id] {
            if (done) done(ReviewErrorCode::NoError, ReviewInfo{id});
        });
    }

    void LaunchReviewFlow(ReviewInfo info, std::function<void()> done) override {
        // Every way out of the launch uses this, so `done` always goes through MainThread::Post
        // instead of being called directly, and an empty `done` is skipped.
        auto finish = [done] {
            if (done) MainThread::Post(done);
        };
        if (info.id == 0 || info.id != issued_) {
            Log::Error("Review: launch with a review object this client did not hand out; nothing shown");
            return finish();
        }
        issued_ = 0;  // one launch per flow
        ReviewQuota quota(settings_->quotaFile.empty() ? App::DataFolder() + "/review_quota.json"
                                                       : settings_->quotaFile);
        int64_t now =
            settings_->now
                ? settings_->now()
                : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                      .count();
        if (!quota.Allows(now)) {
            Log::Info("Review: asked recently; the rating dialog does not show this time");
            return finish();
        }
        // Recorded before the dialog is built, so a dialog that is never answered still uses up
        // quota, and so does a headless run.
        quota.Record(now);
        if (settings_->headless) {
            Log::Info("Review: the rating dialog would show now (headless: not drawn)");
            return finish();
        }
        Log::Info("Review: showing the rating dialog");
        ReviewDialog::Show(settings_->storeUrl.empty() ? ReadStoreUrl() : settings_->storeUrl, finish);
    }

private:
    std::shared_ptr<DesktopReviewSettings> settings_;
    uint64_t issued_ = 0;
    static inline uint64_t nextId_ = 0;
};

class DesktopReviewService final : public ReviewService {
public:
    // The settings are shared, not referenced, so a client stays usable after the service that
    // made it is destroyed.
    explicit DesktopReviewService(DesktopReviewSettings settings)
        : settings_(std::make_shared<DesktopReviewSettings>(std::move(settings))) {}
    std::unique_ptr<ReviewClient> CreateClient() override { return std::make_unique<DesktopReviewClient>(settings_); }

private:
    std::shared_ptr<DesktopReviewSettings> settings_;
};

}  // namespace

std::string ReadStoreUrl() {
    std::string url = App::Settings().GetString("storeUrl");
    if (url.empty()) Log::Error("Review: the app settings have no \"storeUrl\" text; a high rating opens nothing");
    return url;
}

std::unique_ptr<ReviewService> CreateDesktopReviewService(DesktopReviewSettings settings) {
    return std::make_unique<DesktopReviewService>(std::move(settings));
}

}  // namespace kovra
