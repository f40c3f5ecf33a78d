#include "backends/ads/AdWorker.h"

#include <algorithm>

namespace kovra {

namespace {
// Heap order: the earliest due first, then the earliest posted.
bool Later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.order > b.order; }
}  // namespace

AdWorker::AdWorker(ClockKind clock) : clock_(clock) {
    thread_ = std::thread([this] { Loop(); });
}

void AdWorker::Stop() {
    std::vector<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    idle_.notify_all();
    // The last holder of the network may let it go inside a task; the thread cannot join itself.
    if (thread_.joinable()) {
        if (OnWorkerThread()) thread_.detach();
        else thread_.join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(tasks_);  // their captures die outside the lock
}

double AdWorker::NowLocked() const {
    if (clock_ == ClockKind::Manual) return manualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double AdWorker::Now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return NowLocked();
}

bool AdWorker::HasDueLocked() const { return !tasks_.empty() && tasks_.front().due <= NowLocked(); }

bool AdWorker::MayRunLocked() const { return HasDueLocked() && (clock_ == ClockKind::Wall || advancing_); }

void AdWorker::Post(std::function<void()> task, double delaySeconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        tasks_.push_back({NowLocked() + std::max(0.0, delaySeconds), nextOrder_++, std::move(task)});
        std::push_heap(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return Later(a, b); });
    }
    wake_.notify_all();
}

void AdWorker::Advance(double seconds) {
    if (clock_ != ClockKind::Manual) return;
    std::unique_lock<std::mutex> lock(mutex_);
    manualNow_ += std::max(0.0, seconds);
    // Nothing due and nothing running: the wait below would end at once and the worker, woken
    // without advancing_, would only go back to sleep. Most frames are like this; skip the wake.
    if (!running_ && !HasDueLocked()) return;
    advancing_ = true;
    wake_.notify_all();
    // A task that posts another with no delay keeps the queue due, so this also waits for those.
    idle_.wait(lock, [this] { return stop_ || (!running_ && !HasDueLocked()); });
    advancing_ = false;
}

void AdWorker::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_) return;
        if (!MayRunLocked()) {
            idle_.notify_all();
            if (clock_ == ClockKind::Wall && !tasks_.empty()) {
                auto due = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(tasks_.front().due));
                wake_.wait_until(lock, due);
            } else {
                wake_.wait(lock);
            }
            continue;
        }
        std::pop_heap(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return Later(a, b); });
        Task task = std::move(tasks_.back());
        tasks_.pop_back();
        running_ = true;
        lock.unlock();
        task.run();
        task.run = nullptr;  // its captures die on this thread, outside the lock
        lock.lock();
        running_ = false;
    }
}

}  // namespace kovra
