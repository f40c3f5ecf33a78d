// HttpClient over the browser's fetch (emscripten's fetch API, an XMLHttpRequest underneath):
// one worker thread per client sends its requests one after another, each synchronously, and
// hands outcomes to `post` (the main-thread queue unless a backend's worker gives its own).
// Send and the handles: the thread that runs what is posted; destroying the client drops what is
// still queued without calling back (a request already on the wire is let finish and dropped).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/http.h"

namespace kovra {

class WebHttpClient : public HttpClient {
public:
    using Poster = std::function<void(std::function<void()>)>;
    explicit WebHttpClient(Poster post = {});
    ~WebHttpClient() override;
    WebHttpClient(const WebHttpClient&) = delete;
    WebHttpClient& operator=(const WebHttpClient&) = delete;

    HttpRequestHandle Send(HttpRequest request, HttpDone done, HttpProgressFn progress = {}) override;

    class Call;

private:
    void Run();

    Poster post_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Call>> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace kovra
