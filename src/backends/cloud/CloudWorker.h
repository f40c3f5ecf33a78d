// The background thread of a cloud backend: runs posted jobs in order and a periodic tick (the
// analytics commit and upload). Post: any thread. The tick and the jobs run on the worker only,
// so what they touch needs no lock of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kovra {

class CloudWorker {
public:
    using Clock = std::chrono::steady_clock;

    // `tick` runs at least every `interval` while the worker runs.
    CloudWorker(std::function<void()> tick, std::chrono::milliseconds interval);
    ~CloudWorker();  // Stop() if not done
    CloudWorker(const CloudWorker&) = delete;
    CloudWorker& operator=(const CloudWorker&) = delete;

    void Post(std::function<void()> job);
    // Runs the tick soon instead of at its next interval.
    void Nudge();
    // Keeps ticking (every few milliseconds) until `drained` holds or `deadline` passes, runs the
    // jobs queued by then, and ends the thread. Main thread; once.
    void Stop(std::function<bool()> drained = {}, Clock::time_point deadline = Clock::now());

private:
    void Run();

    std::function<void()> tick_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool nudged_ = false;
    bool stopping_ = false;
    std::function<bool()> drained_;
    Clock::time_point deadline_;
    std::thread thread_;
};

}  // namespace kovra
