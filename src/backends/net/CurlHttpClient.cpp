/*
 * Send queues a transfer under the core's mutex and wakes the worker, which moves the queue into
 * its own active list, drives that list through one curl multi handle and has finished transfers
 * post their outcomes. Canceling sets a flag on the transfer and wakes the worker, which drops it
 * on its next turn. Shutdown has a fixed order: stop flag, wakeup, join, and only then the cleanup
 * of the multi handle.
 */
#include "backends/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "backends/net/CurlTransfer.h"
#include "platform/runtime.h"

namespace kovra {

// Shared by the client, its worker and every transfer (which may outlive the client: waking a
// stopped client does nothing).
struct CurlHttpClient::Core {
    std::mutex mutex;
    std::vector<std::shared_ptr<CurlTransfer>> incoming;
    // What the worker still held when it stopped; released by the client's destructor so that the
    // callbacks of detached requests die on the main thread.
    std::vector<std::shared_ptr<CurlTransfer>> leftovers;
    bool stopping = false;
    // Cleared under the same lock as the cleanup of `multi`, so a late Wake cannot reach a freed
    // handle.
    bool alive = true;
    CURLM* multi = nullptr;
    Poster post;

    void Wake() {
        std::lock_guard<std::mutex> lock(mutex);
        if (alive) curl_multi_wakeup(multi);
    }
};

namespace {

void RunWorker(CurlHttpClient::Core& core) {
    std::vector<std::shared_ptr<CurlTransfer>> active;
    // The handle leaves the multi before the erase, which may release the last reference and so
    // clean up the easy handle.
    auto drop = [&](size_t i) {
        curl_multi_remove_handle(core.multi, active[i]->Easy());
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
    };
    for (;;) {
        std::vector<std::shared_ptr<CurlTransfer>> fresh;
        {
            std::lock_guard<std::mutex> lock(core.mutex);
            // Tested before the swap, so transfers still queued at the stop stay in `incoming` for
            // the destructor.
            if (core.stopping) break;
            fresh.swap(core.incoming);
        }
        for (auto& t : fresh) {
            // A Begin that returns false has already posted its failure, so the transfer is simply
            // let go.
            if (t->Canceled() || !t->Begin()) continue;
            curl_multi_add_handle(core.multi, t->Easy());
            active.push_back(std::move(t));
        }
        // Backwards, because drop shifts later entries down: removing index 1 of 3 moves the old
        // index 2 there, already checked.
        for (size_t i = active.size(); i-- > 0;) {
            if (!active[i]->Canceled()) continue;
            active[i]->Abandon();
            drop(i);
        }
        int running = 0;
        curl_multi_perform(core.multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(core.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(active.begin(), active.end(),
                                   [&](const auto& t) { return t->Easy() == msg->easy_handle; });
            if (it == active.end()) continue;
            std::shared_ptr<CurlTransfer> t = *it;
            // Copied before drop, since removing the handle from the multi invalidates `msg`.
            int code = msg->data.result;
            drop(static_cast<size_t>(it - active.begin()));
            t->Finish(code);
        }
        // A wakeup sent before this call makes it return at once, so a Send during the work above
        // does not wait out the second.
        curl_multi_poll(core.multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& t : active) {
        curl_multi_remove_handle(core.multi, t->Easy());
        t->Abandon();
    }
    std::lock_guard<std::mutex> lock(core.mutex);
    core.leftovers = std::move(active);
}

}  // namespace

CurlHttpClient::CurlHttpClient(Poster post) : core_(std::make_shared<Core>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    core_->multi = curl_multi_init();
    core_->post =
        post ? std::move(post) : Poster([](std::function<void()> work) { MainThread::Post(std::move(work)); });
    worker_ = std::thread([core = core_] { RunWorker(*core); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->stopping = true;
        curl_multi_wakeup(core_->multi);
    }
    // The multi handle is not thread-safe, so its cleanup must wait until the worker has ended.
    worker_.join();
    std::vector<std::shared_ptr<CurlTransfer>> dropped;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->alive = false;
        for (auto& t : core_->incoming) t->Abandon();
        dropped = std::move(core_->incoming);
        for (auto& t : core_->leftovers) dropped.push_back(std::move(t));
        core_->leftovers.clear();
        curl_multi_cleanup(core_->multi);
        core_->multi = nullptr;
    }
    // Outside the lock: a transfer's destruction may wake the core.
    dropped.clear();
}

HttpRequestHandle CurlHttpClient::Send(HttpRequest request, HttpDone done, HttpProgressFn progress) {
    // A strong reference would form a cycle, as the core's queue holds the transfer and the
    // transfer holds this wake function.
    std::weak_ptr<Core> weak = core_;
    auto transfer =
        std::make_shared<CurlTransfer>(std::move(request), std::move(done), std::move(progress), core_->post, [weak] {
            if (auto core = weak.lock()) core->Wake();
        });
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->incoming.push_back(transfer);
        curl_multi_wakeup(core_->multi);
    }
    return HttpRequestHandle(transfer);
}

}  // namespace kovra
