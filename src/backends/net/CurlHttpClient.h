// HttpClient over libcurl: one worker thread drives every transfer of this client through a curl
// multi handle, and hands outcomes and progress to `post` (the main-thread queue unless a test
// gives its own). Send and the handles: main thread; destroying the client cancels everything
// still in flight without calling back.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/http.h"

namespace kovra {

class CurlHttpClient : public HttpClient {
public:
    using Poster = std::function<void(std::function<void()>)>;
    // Without a poster, outcomes go through MainThread::Post.
    explicit CurlHttpClient(Poster post = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpRequestHandle Send(HttpRequest request, HttpDone done, HttpProgressFn progress = {}) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    std::thread worker_;
};

}  // namespace kovra
