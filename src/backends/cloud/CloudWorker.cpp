/*
 * Runs queued jobs and a repeating tick on one thread. Each round waits under the mutex, takes the
 * whole queue and the stop state, and then works unlocked. Stop hands over its condition and
 * deadline and joins the thread; the loop ends after a tick once either is met or no condition was
 * given, and jobs still queued run last.
 */
#include "backends/cloud/CloudWorker.h"

namespace kovra {

// thread_ is the last member, so the state that Run uses is ready when the thread starts.
CloudWorker::CloudWorker(std::function<void()> tick, std::chrono::milliseconds interval)
    : tick_(std::move(tick)), interval_(interval), thread_([this] { Run(); }) {}

CloudWorker::~CloudWorker() { Stop(); }

void CloudWorker::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CloudWorker::Nudge() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        nudged_ = true;
    }
    wake_.notify_one();
}

void CloudWorker::Stop(std::function<bool()> drained, Clock::time_point deadline) {
    // After a first Stop the thread is no longer joinable, so the destructor's call returns here.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        drained_ = std::move(drained);
        deadline_ = deadline;
    }
    wake_.notify_one();
    thread_.join();
}

void CloudWorker::Run() {
    Clock::time_point nextTick = Clock::now() + interval_;
    for (;;) {
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
        std::function<bool()> drained;
        Clock::time_point deadline;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_until(lock, nextTick, [&] { return !jobs_.empty() || nudged_ || stopping_; });
            jobs.swap(jobs_);
            stopping = stopping_;
            drained = drained_;
            deadline = deadline_;
            nudged_ = false;
        }
        // Run without the lock, so a job may call Post itself.
        for (auto& job : jobs) job();
        Clock::time_point now = Clock::now();
        if (stopping || now >= nextTick || jobs.empty()) {
            if (tick_) tick_();
            // Counted from the end of the tick: with a 1000 ms interval, a 300 ms tick puts the
            // next timed one 1300 ms after its start.
            nextTick = Clock::now() + interval_;
        }
        if (stopping) {
            if (Clock::now() >= deadline || !drained || drained()) break;
            // Draining: tick often so that the answers of the last uploads are taken at once.
            nextTick = std::min(Clock::now() + std::chrono::milliseconds(5), deadline);
        }
    }
    // Jobs that came in while the last tick ran (answers to the last requests) still run.
    std::deque<std::function<void()>> rest;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rest.swap(jobs_);
    }
    // A job posted by one of these stays in the queue and does not run.
    for (auto& job : rest) job();
}

}  // namespace kovra
