#include "KovraSDK/RateUsManager/InAppReviewManager.h"

#include <climits>
#include <memory>
#include <string>

#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"
#include "platform/review.h"

namespace kovra {

int InAppReviewManager::Threshold() {
    // The remote value, or its in-app default 5; a text that is no number, the empty one included,
    // reads 0. A scene started without the splash has no defaults registered at all: the in-app
    // default still holds there (a missing value, not an empty one), or every run would ask.
    const char* key = StatManagerConstants::RCKEY_NS_RATE_APP_STARTED_NUM;
    if (!StatManager::HasValue(key)) return StatManagerConstants::RCVAL_NS_RATE_APP_STARTED_NUM;
    return StatManager::GetValueInt(key);
}

void InAppReviewManager::RequestReview() {
    if (CountRun()) RequestReviewNow();
}

bool InAppReviewManager::CountRun() {
    // Added inside the save (stops at the limit instead of wrapping), and saved before the
    // threshold test: a run that ends while the service is away still counts.
    PreferenceStore::AddInt(REVIEW_COUNTER_KEY, 1, 0);
    PreferenceStore::Save();
    return PreferenceStore::GetInt(REVIEW_COUNTER_KEY, 0) > Threshold();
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
