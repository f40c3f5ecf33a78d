// The store's in-app review service: a client asks for a review flow, which completes later on
// the main thread with an error code or a review object; launching the flow with that object lets
// the service decide whether its rating dialog shows. The app installs one service at start-up;
// without one, every request completes with ServiceUnavailable. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kovra {

// The service's own error codes; 0 is no error.
enum class ReviewErrorCode { NoError = 0, ServiceUnavailable = 1, InternalError = 2, InvalidRequest = 3 };

inline const char* ReviewErrorName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError: return "NoError";
        case ReviewErrorCode::ServiceUnavailable: return "ServiceUnavailable";
        case ReviewErrorCode::InternalError: return "InternalError";
        case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
    }
    return "Unknown";
}

// What a successful flow request hands back; only good for one launch on the client that made it.
struct ReviewInfo {
    uint64_t id = 0;
};

class ReviewClient {
public:
    virtual ~ReviewClient() = default;
    // `done` runs later (never inside this call) on the main thread.
    virtual void RequestReviewFlow(std::function<void(ReviewErrorCode, ReviewInfo)> done) = 0;
    // Launches the flow; whether a dialog shows is the service's decision. `done` runs when the
    // flow is over (shown and closed, or not shown), on the main thread.
    virtual void LaunchReviewFlow(ReviewInfo info, std::function<void()> done) = 0;
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    virtual std::unique_ptr<ReviewClient> CreateClient() = 0;
};

namespace Review {
namespace detail {
inline std::unique_ptr<ReviewService>& Slot() {
    static std::unique_ptr<ReviewService> service;
    return service;
}
}  // namespace detail

inline void SetService(std::unique_ptr<ReviewService> service) { detail::Slot() = std::move(service); }
inline ReviewService* Service() { return detail::Slot().get(); }
// A new client of the installed service, or nullptr when none is installed.
inline std::unique_ptr<ReviewClient> CreateClient() { return Service() ? Service()->CreateClient() : nullptr; }
}  // namespace Review

}  // namespace kovra
