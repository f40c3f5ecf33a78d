// One request of CurlHttpClient: its curl easy handle, the body or download file being written,
// and the delivery of its outcome. The worker thread owns the curl side; `done` and `progress`
// are touched on the delivery (main) thread only, so whatever they capture dies there.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/http.h"

typedef void CURL;
struct curl_slist;

namespace kovra {

class CurlTransfer : public HttpCall, public std::enable_shared_from_this<CurlTransfer> {
public:
    using Poster = std::function<void(std::function<void()>)>;
    CurlTransfer(HttpRequest request, HttpDone done, HttpProgressFn progress, Poster post, std::function<void()> wake);
    ~CurlTransfer() override;

    // HttpCall, main thread.
    void Cancel() override;
    bool Pending() const override { return !canceled_.load() && !delivered_; }

    // Worker thread. Begin builds the easy handle (false: the outcome is already delivered).
    bool Begin();
    CURL* Easy() const { return easy_; }
    bool Canceled() const { return canceled_.load(); }
    // The transfer ended with this curl code: finish the file, work out the outcome, deliver it.
    void Finish(int curlCode);
    // Dropped without an outcome (canceled, or the client stops): the temporary file goes and
    // the request no longer counts as pending.
    void Abandon();

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, long long total, long long now, long long, long long);
    void Fail(HttpResult result, std::string error);
    bool CommitDownload();
    bool BeginResumable(const std::filesystem::path& folder, const std::string& name);
    bool CheckResumedBody();
    void DropTemp();
    void Deliver();

    HttpRequest request_;
    HttpDone done_;
    HttpProgressFn progress_;
    bool wantsProgress_ = false;
    Poster post_;
    std::function<void()> wake_;
    std::atomic<bool> canceled_{false};
    std::atomic<bool> progressQueued_{false};
    bool delivered_ = false;  // main thread

    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    HttpResponse response_;
    int fd_ = -1;
    std::string tempPath_;
    int64_t received_ = 0;
    bool overCap_ = false;
    // Resumable downloads: the partial file is kept on failure; what it held when this began.
    bool keepPartial_ = false;
    bool bodyChecked_ = false;
    bool discardBody_ = false;  // an answer that is not the file (an error page)
    int64_t resumeFrom_ = 0;
    bool writeFailed_ = false;
    std::string errorText_;
    char errorBuffer_[256] = {};
};

}  // namespace kovra
