// The rating prompt: the end of every run calls RequestReview(), which counts the call in the
// stored "kovrasdk_review_counter" (saved before anything else) and, once the count has passed
// the remote "ns_rate_app_started_number", asks the store's review service for its flow. Whether
// a dialog shows is the service's decision. One per process; main thread only.
#pragma once

#include <functional>

#include "KovraSDK/Utils/SingletonComponent.h"

namespace kovra {

class InAppReviewManager : public SingletonComponent<InAppReviewManager> {
public:
    static constexpr const char* REVIEW_COUNTER_KEY = "kovrasdk_review_counter";
    static constexpr const char* RCKEY_NS_RATE_APP_STARTED_NUMBER = "ns_rate_app_started_number";
    static constexpr int DEFAULT_RATE_APP_STARTED_NUMBER = 5;

    void RequestReview();
    void RequestReviewNow();

    // The threshold: the remote value through StatManager. A test may put its own source in.
    static void SetThresholdSource(std::function<int()> source);
    static int Threshold();
};

}  // namespace kovra
