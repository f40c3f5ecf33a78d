// The rating prompt: the end of every run calls RequestReview(), which counts the call in the
// stored "kovrasdk_review_counter" (saved before anything else) and, once the count has passed
// the remote "ns_rate_app_started_number", asks the store's review service for its flow. Whether
// a dialog shows is the service's decision. One per process; main thread only.
#pragma once

#include "KovraSDK/Utils/SingletonComponent.h"

namespace kovra {

class InAppReviewManager : public SingletonComponent<InAppReviewManager> {
public:
    static constexpr const char* REVIEW_COUNTER_KEY = "kovrasdk_review_counter";

    void RequestReview();  // CountRun(), then RequestReviewNow() when it says so
    // Counts the call in the stored counter; true once the count has passed the threshold (a
    // caller that must wait for a free screen asks RequestReviewNow() itself).
    bool CountRun();
    void RequestReviewNow();

    // The remote "ns_rate_app_started_number" through StatManager (in-app default 5).
    static int Threshold();
};

}  // namespace kovra
