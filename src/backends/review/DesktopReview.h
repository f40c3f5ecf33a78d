// The desktop's review service: our own flow in place of a phone store's. A flow request always
// succeeds (one frame later); launching it asks the quota, and when the quota allows it shows a
// five-star dialog (windowed) or logs the request (headless). Four or five stars open the store
// address from content/config/app.json ("storeUrl") through App::OpenUrl. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/review.h"

namespace kovra {

struct DesktopReviewSettings {
    std::string quotaFile;  // where the shown times are kept; empty: the data folder's review_quota.json
    std::string storeUrl;   // empty: read from content/config/app.json when the dialog shows
    bool headless = true;
    std::function<int64_t()> now;  // seconds since the epoch; the system clock when empty
};

// Reads "storeUrl" from the app settings (App::Settings; an error line and an empty address when absent).
std::string ReadStoreUrl();

std::unique_ptr<ReviewService> CreateDesktopReviewService(DesktopReviewSettings settings);

}  // namespace kovra
