#include "KovraSDK/RateUsManager/InAppReviewManager.h"

#include <climits>
#include <memory>
#include <string>

#include "KovraSDK/StatManager/StatManager.h"
#include "platform/review.h"

namespace kovra {

namespace {
std::function<int()>& ThresholdSourceSlot() {
    static std::function<int()> source;
    return source;
}
}  // namespace

void InAppReviewManager::SetThresholdSource(std::function<int()> source) { ThresholdSourceSlot() = std::move(source); }

int InAppReviewManager::Threshold() {
    if (const std::function<int()>& source = ThresholdSourceSlot()) return source();
    // The remote value (a text that is no number reads 0); while the configuration has no value
    // of this key at all, not even its in-app default, the default here serves.
    if (StatManager::GetValueStr(RCKEY_NS_RATE_APP_STARTED_NUMBER).empty()) return DEFAULT_RATE_APP_STARTED_NUMBER;
    return StatManager::GetValueInt(RCKEY_NS_RATE_APP_STARTED_NUMBER);
}

void InAppReviewManager::RequestReview() {
    // Added inside the save (stops at the limit instead of wrapping), and saved before the
    // threshold test: a run that ends while the service is away still counts.
    PreferenceStore::AddInt(REVIEW_COUNTER_KEY, 1, 0);
    PreferenceStore::Save();
    int count = PreferenceStore::GetInt(REVIEW_COUNTER_KEY, 0);
    if (count > Threshold()) RequestReviewNow();
}

void InAppReviewManager::RequestReviewNow() {
    // The completion owns the client until it has run; each request has a client of its own.
    std::shared_ptr<ReviewClient> client = Review::CreateClient();
    if (!client) {
        Log::Info(std::string("RequestReview fail with ") + ReviewErrorName(ReviewErrorCode::ServiceUnavailable));
        return;
    }
    client->RequestReviewFlow([client](ReviewErrorCode error, ReviewInfo info) {
        if (error != ReviewErrorCode::NoError) {
            Log::Info(std::string("RequestReview fail with ") + ReviewErrorName(error));
            return;
        }
        client->LaunchReviewFlow(info, [client] {});
    });
}

}  // namespace kovra
