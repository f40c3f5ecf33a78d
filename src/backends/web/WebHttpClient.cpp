/*
 * Runs HTTP requests one after another on a worker thread, using the browser's blocking fetch.
 * Send queues a call and wakes the worker; Run takes calls in order, has Perform turn each into a
 * response, and hands the result to the poster, which runs Deliver on the receiving thread. The
 * queue and the stop flag are shared under the mutex, while cancelling goes through an atomic flag
 * in the call. A long request therefore holds up those queued behind it.
 */
#include "backends/web/WebHttpClient.h"

#include <emscripten/fetch.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace kovra {

// One request: its outcome is worked out on the worker and delivered by `post`.
class WebHttpClient::Call : public HttpCall {
public:
    Call(HttpRequest request, HttpDone done, HttpProgressFn progress)
        : request(std::move(request)), done_(std::move(done)), progress_(std::move(progress)) {}
    // Only sets a flag. A queued call is then skipped by Run; a fetch already under way runs to
    // its end and Deliver drops the result.
    void Cancel() override { canceled_ = true; }
    bool Pending() const override { return !canceled_ && !delivered_; }
    bool Canceled() const { return canceled_; }

    // Main (delivering) thread: runs the callbacks unless canceled in the meantime.
    void Deliver(const HttpResponse& response, HttpProgress progress) {
        if (canceled_ || delivered_) return;
        if (progress_ && progress.received > 0) progress_(progress);
        // The progress callback may have canceled the call, so the flag is read again before
        // finishing.
        if (canceled_) return;
        // Set before the callback runs, so that Pending() is already false inside it.
        delivered_ = true;
        // Moved to a local so that whatever the callback captured is freed when Deliver returns,
        // even if a handle keeps the call alive longer.
        HttpDone done = std::move(done_);
        progress_ = nullptr;
        done(response);
    }

    HttpRequest request;

private:
    HttpDone done_;
    HttpProgressFn progress_;
    // Atomic because the worker reads it while another thread may cancel; delivered_ is not
    // touched by the worker.
    std::atomic<bool> canceled_{false};
    bool delivered_ = false;
};

namespace {

bool IsWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// "Name: value\r\n" lines as emscripten hands them over.
std::vector<HttpHeader> ParseHeaders(const std::string& text) {
    std::vector<HttpHeader> headers;
    size_t start = 0;
    // For "Age: 5\r\n" the newline is at 7, the line becomes "Age: 5" once the \r is dropped, the
    // colon is at 3 and the value starts at 5, giving "Age" and "5". Lines without a colon, such
    // as the blank last one, are left out.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            headers.push_back({line.substr(0, colon), line.substr(v)});
        }
        start = end + 1;
    }
    return headers;
}

// Writes the body beside `path` and renames it over `path`: no half-written file is ever seen.
bool WriteDownload(const std::string& path, const char* data, size_t size, std::string& error) {
    namespace fs = std::filesystem;
    const std::string temp = path + ".download";
    std::error_code ec;
    // Clears a leftover from an earlier attempt; a missing file is no error here.
    fs::remove(temp, ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(size));
        // Flushed before the test so that errors in writing buffered data show up in it. The
        // enclosing block closes the file before the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + temp;
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename " + temp + " (" + ec.message() + ")";
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Blocks until the answer is complete, so it belongs on the worker. Failures are reported in the
// response's error text, and progress is filled once, after the transfer, not during it.
HttpResponse Perform(const HttpRequest& request, HttpProgress& progress) {
    HttpResponse response;
    if (!IsWebAddress(request.url)) {
        response.error = "only http:// and https:// addresses are fetched";
        return response;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // requestMethod is a fixed array inside the struct, so the name is copied in rather than
    // pointed to.
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s",
                  request.method == HttpMethod::Post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    // Seconds to milliseconds: 10 becomes 10000. Zero or less becomes 0, which sets no limit.
    attr.timeoutMSecs = static_cast<unsigned long>(request.timeoutSeconds > 0 ? request.timeoutSeconds * 1000 : 0);
    // Emscripten wants a flat list of name, value, name, value, ended by a null pointer. The
    // pointers refer to the strings in the request, which must stay unchanged until the fetch
    // returns.
    std::vector<const char*> headers;
    for (const HttpHeader& h : request.headers) {
        headers.push_back(h.name.c_str());
        headers.push_back(h.value.c_str());
    }
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (request.method == HttpMethod::Post) {
        attr.requestData = request.body.data();
        attr.requestDataSize = request.body.size();
    }
    const auto start = std::chrono::steady_clock::now();
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str());
    if (!fetch) {
        response.error = "the browser refused the request";
        return response;
    }
    response.status = fetch->status;
    if (size_t length = emscripten_fetch_get_response_headers_length(fetch); length > 0) {
        // One byte more than the length, for the terminating zero that emscripten writes; the
        // resize below drops it again.
        std::string text(length + 1, '\0');
        emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
        text.resize(length);
        response.headers = ParseHeaders(text);
    }
    const auto size = static_cast<int64_t>(fetch->numBytes);
    progress.received = size;
    // Without a known total, the received size stands in, so progress reads as complete.
    progress.total = static_cast<int64_t>(fetch->totalBytes) > 0 ? static_cast<int64_t>(fetch->totalBytes) : size;
    if (fetch->status == 0) {
        // The browser gives no reason: refused, offline, timed out or blocked by CORS.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A timeout is inferred from the elapsed time, with 0.05 s of slack. With a limit of 10 s,
        // a failure after 9.96 s counts as timed out, one after 9.9 s does not.
        response.timedOut = request.timeoutSeconds > 0 && seconds + 0.05 >= request.timeoutSeconds;
        response.error = response.timedOut ? "timed out" : "no answer (refused, offline, or not allowed by CORS)";
    } else if (size > request.maxBytes) {
        // The size test comes before the status test, so an oversized 404 is a DataError and its
        // body is not kept.
        response.result = HttpResult::DataError;
        response.error = "the answer is over " + std::to_string(request.maxBytes) + " bytes";
    } else if (fetch->status >= 400) {
        response.result = HttpResult::HttpError;
        // Error answers keep their body, so the caller can read the server's explanation. This
        // also holds for a download, whose file is not written then.
        response.body.assign(fetch->data, static_cast<size_t>(size));
        response.error = "HTTP " + std::to_string(fetch->status);
    } else if (!request.downloadPath.empty()) {
        std::string error;
        if (WriteDownload(request.downloadPath, fetch->data, static_cast<size_t>(size), error)) {
            response.result = HttpResult::Success;
        } else {
            response.result = HttpResult::DataError;
            response.error = error;
        }
    } else {
        response.result = HttpResult::Success;
        response.body.assign(fetch->data, static_cast<size_t>(size));
    }
    // Frees the fetch and its data, so the body must have been copied or written by now.
    emscripten_fetch_close(fetch);
    return response;
}

}  // namespace

// The thread starts last, because Run uses post_ and the queue at once. An empty poster means
// results go to the main thread.
WebHttpClient::WebHttpClient(Poster post) {
    post_ = post ? std::move(post) : Poster([](std::function<void()> work) { MainThread::Post(std::move(work)); });
    worker_ = std::thread([this] { Run(); });
}

// Queued requests are dropped without their callbacks. A running fetch is not interrupted, so join
// waits until it returns.
WebHttpClient::~WebHttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

HttpRequestHandle WebHttpClient::Send(HttpRequest request, HttpDone done, HttpProgressFn progress) {
    auto call = std::make_shared<Call>(std::move(request), std::move(done), std::move(progress));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(call);
    }
    wake_.notify_all();
    return HttpRequestHandle(call);
}

void WebHttpClient::Run() {
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The condition is tested under the lock, so neither a request queued before the wait
            // nor a spurious wake-up causes trouble.
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            call = std::move(queue_.front());
            queue_.pop_front();
        }
        if (call->Canceled()) continue;
        HttpProgress progress;
        HttpResponse response = Perform(call->request, progress);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked again because the client may have begun stopping during the long fetch; its
            // result is then discarded.
            if (stopping_) return;
        }
        // The task shares ownership of the call and does not refer to the client, so it can still
        // run after the client is gone.
        post_([call, response = std::move(response), progress] { call->Deliver(response, progress); });
    }
}

}  // namespace kovra
