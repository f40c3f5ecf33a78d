// The ad network's own thread: a queue of tasks, each due at a time on the network's clock, run
// one at a time in due order (equal times in the order they were posted). The clock is the wall
// clock, or a manual one that the main thread advances once per frame (headless runs and tests):
// then tasks run only inside Advance, so every network delay is a whole number of frames and a
// run is reproducible from its input.
// Post may be called from any thread; Advance from one thread only (the main thread).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kovra {

class AdWorker {
public:
    enum class ClockKind { Wall, Manual };
    explicit AdWorker(ClockKind clock);
    ~AdWorker() { Stop(); }
    // Joins the thread and drops the tasks not yet run; later posts are dropped too. Not from
    // the worker's own thread.
    void Stop();
    AdWorker(const AdWorker&) = delete;
    AdWorker& operator=(const AdWorker&) = delete;

    // Runs `task` on the worker `delaySeconds` from now (0: as soon as possible).
    void Post(std::function<void()> task, double delaySeconds = 0);
    // Seconds on the network's clock since the worker started. Any thread.
    double Now() const;
    // Manual clock: moves it forward and returns once every task due by then has run (tasks
    // they post with no delay included). Wall clock: returns at once.
    void Advance(double seconds);
    bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Task {
        double due;
        uint64_t order;
        std::function<void()> run;
    };
    void Loop();
    double NowLocked() const;
    bool HasDueLocked() const;
    bool MayRunLocked() const;

    const ClockKind clock_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Task> tasks_;  // a heap on (due, order)
    uint64_t nextOrder_ = 0;
    double manualNow_ = 0;
    bool running_ = false;    // a task is being run right now
    bool advancing_ = false;  // manual clock: Advance is waiting for the due tasks
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kovra
