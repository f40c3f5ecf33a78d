// A stand-in for the main-thread queue: worker threads post into it, the test thread runs what
// was posted. RunUntil gives up after a generous guard so that a fault fails instead of hanging.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kovra::test {

class TestQueue {
public:
    std::function<void(std::function<void()>)> Poster() {
        return [this](std::function<void()> work) {
            std::lock_guard<std::mutex> lock(mutex_);
            work_.push_back(std::move(work));
        };
    }

    // Runs posted work until `done` holds; false when the guard ran out first.
    template <class Done>
    bool RunUntil(Done done, double guardSeconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(guardSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!RunPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs what is queued now; true when something ran.
    bool RunPending() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch.swap(work_);
        }
        for (auto& w : batch) w();
        return !batch.empty();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

}  // namespace kovra::test
