// HTTP requests (GET and POST) run on a worker thread; the outcome, and progress if asked for,
// reach the caller on the main thread through the main-thread queue. The caller owns the returned
// handle: destroying it (or Cancel) stops the transfer and guarantees that no callback runs after.
// Send, the handle and every callback: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;                  // http:// or https:// only; anything else fails at once
    std::vector<HttpHeader> headers;  // sent as given ("If-None-Match", "Content-Type", ...)
    std::string body;                 // POST body
    double timeoutSeconds = 30.0;     // whole transfer, connection included
    int64_t maxBytes = 16 << 20;      // a longer body fails as DataError (unless truncateOverMax)
    bool truncateOverMax = false;     // a longer body is cut at maxBytes and the answer kept as it came
    int maxRedirects = 5;             // followed over http and https only; more is ConnectionError;
                                      // 0: a 3xx is the answer (Success, its Location in headers)
    // When set, the body is written to this file instead of HttpResponse::body: into a temporary
    // file in the same folder, flushed to disk and renamed only once it is complete and the status
    // is not an error. After any failure no file exists under this name (an older one is kept).
    // Temporary files that a killed process's downloads left in that folder are removed first.
    std::string downloadPath;
    // With downloadPath: a download cut off (a failure, a cancel, the process ending) keeps what
    // arrived beside the file (".NAME.partial"), and the next request for the same path asks only
    // for the rest (Range, with If-Range when the server gave an ETag or Last-Modified); a server
    // that sends the whole file instead starts it afresh.
    bool resumable = false;
};

enum class HttpResult {
    Success,          // an answer with a status below 400 (304 included; redirects are followed)
    ConnectionError,  // no complete answer: refused, name not found, cut off, timed out, TLS, redirects
    HttpError,        // the server answered with a status of 400 or more (body kept, within maxBytes)
    DataError,        // the answer could not be taken: over maxBytes, download file not writable
};

struct HttpResponse {
    HttpResult result = HttpResult::ConnectionError;
    int status = 0;                   // status of the final answer; 0 when there was none
    std::vector<HttpHeader> headers;  // headers of the final answer, in order
    std::string body;                 // empty when downloaded to a file
    std::string error;                // one line for logs when result is not Success
    bool timedOut = false;            // ConnectionError because timeoutSeconds ran out
    bool Ok() const { return result == HttpResult::Success; }
    // Value of the first header with this name (case-insensitive), empty when absent.
    std::string Header(std::string_view name) const {
        for (const HttpHeader& h : headers) {
            if (h.name.size() != name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i) same = AsciiLower(h.name[i]) == AsciiLower(name[i]);
            if (same) return h.value;
        }
        return {};
    }

private:
    static char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
};

struct HttpProgress {
    int64_t received = 0;  // body bytes so far
    int64_t total = -1;    // announced length, -1 when unknown
};

using HttpDone = std::function<void(const HttpResponse&)>;
using HttpProgressFn = std::function<void(const HttpProgress&)>;

// One request in flight, as its client keeps it. Implemented by the clients.
class HttpCall {
public:
    virtual ~HttpCall() = default;
    virtual void Cancel() = 0;         // main thread; no callback runs after it returns
    virtual bool Pending() const = 0;  // main thread; false once delivered or canceled
};

// Owner of one request. Moving passes the ownership; destruction cancels.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    explicit HttpRequestHandle(std::shared_ptr<HttpCall> call) : call_(std::move(call)) {}
    HttpRequestHandle(HttpRequestHandle&&) noexcept = default;
    HttpRequestHandle& operator=(HttpRequestHandle&& other) noexcept {
        if (this != &other) {
            Cancel();
            call_ = std::move(other.call_);
        }
        return *this;
    }
    HttpRequestHandle(const HttpRequestHandle&) = delete;
    HttpRequestHandle& operator=(const HttpRequestHandle&) = delete;
    ~HttpRequestHandle() { Cancel(); }

    void Cancel() {
        if (call_) call_->Cancel();
        call_.reset();
    }
    bool Pending() const { return call_ && call_->Pending(); }
    // Lets the request run to its end without an owner (fire-and-forget pings): its callback still
    // runs, so whatever it captures must outlive it.
    void Detach() { call_.reset(); }

private:
    std::shared_ptr<HttpCall> call_;
};

// A way of sending requests. The process has one (Http::Client()); tests may make their own.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpRequestHandle Send(HttpRequest request, HttpDone done, HttpProgressFn progress = {}) = 0;
};

namespace Http {
// The process's client over libcurl, started on first use.
HttpClient& Client();
inline HttpRequestHandle Send(HttpRequest request, HttpDone done, HttpProgressFn progress = {}) {
    return Client().Send(std::move(request), std::move(done), std::move(progress));
}
inline HttpRequestHandle Get(std::string url, HttpDone done) {
    HttpRequest request;
    request.url = std::move(url);
    return Send(std::move(request), std::move(done));
}
// Cancels every request of the process's client and stops its worker (clean exit). Later sends
// start it again.
void Shutdown();
// A client of its own for a thread other than the main one: its outcomes and progress reach the
// caller through `post`, and Send and its handles belong to the thread that runs what is posted
// (a backend's worker). Destroying it cancels what is in flight without calling back.
std::unique_ptr<HttpClient> MakeClient(std::function<void(std::function<void()>)> post);
}  // namespace Http

}  // namespace kovra
