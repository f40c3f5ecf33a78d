/*
 * Carries one HTTP request from its address check to a posted outcome. Begin opens the download
 * file and sets up the curl handle; curl then calls OnHeader, OnBody and OnProgress while the
 * transfer runs, and Finish turns its end code into a result, moves a successful download into
 * place and posts the answer. Fail is the short way out before a transfer starts, and Abandon
 * drops one without an outcome. The worker side fills response_ and hands it over in Deliver,
 * while the callbacks run inside posted functions, where canceled_ and delivered_ decide whether
 * they still may.
 */
#include "backends/net/CurlTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kovra {

namespace {

bool HasWebScheme(const std::string& url) {
    auto startsWith = [&](const char* scheme) {
        size_t n = std::strlen(scheme);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// Makes the rename durable: the folder's entry is on disk once this returns.
void SyncFolder(const std::string& folder) {
    // A folder that cannot be opened is passed over in silence: the rename has already happened,
    // only its durability is left to the system.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

// A temporary download file as Begin names it: ".NAME.part-XXXXXX".
bool IsPartName(const std::string& name) {
    constexpr std::string_view TAG = ".part-";
    // The sum is the leading dot, the tag and the six characters mkstemp fills in, 13 in all; a
    // longer name has at least one character of NAME, as in ".a.part-x1Y2z3" with 14.
    return name.size() > 1 + TAG.size() + 6 && name[0] == '.' &&
           std::string_view(name).substr(name.size() - 6 - TAG.size(), TAG.size()) == TAG;
}

// Removes the temporary files that downloads of a killed process left in `folder`. A download
// still running holds a lock on its file for its whole life, so only unlocked ones go.
void RemoveLeftoverParts(const std::filesystem::path& folder) {
    std::error_code ec;
    // With an error code the iterator does not throw on opening: a folder that is missing or
    // unreadable gives an empty loop.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!IsPartName(entry.path().filename().string()) || !entry.is_regular_file(ec)) continue;
        int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // flock belongs to the open file, not to the process, so this also fails for a download
        // running in another transfer of this same process. LOCK_NB keeps the worker from waiting
        // for that download to end.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

}  // namespace

// wantsProgress_ is worked out from progress_ after the move, which relies on their order in the
// class. The worker reads this flag instead of progress_, because Cancel may clear progress_ on
// the main thread at the same moment.
CurlTransfer::CurlTransfer(HttpRequest request, HttpDone done, HttpProgressFn progress, Poster post,
                           std::function<void()> wake)
    : request_(std::move(request)),
      done_(std::move(done)),
      progress_(std::move(progress)),
      wantsProgress_(static_cast<bool>(progress_)),
      post_(std::move(post)),
      wake_(std::move(wake)) {}

// The handle goes before the header list, since curl keeps a pointer to the list and does not copy
// it. DropTemp does nothing more if the file was already finished or dropped.
CurlTransfer::~CurlTransfer() {
    if (easy_) curl_easy_cleanup(easy_);
    if (headerList_) curl_slist_free_all(headerList_);
    DropTemp();
}

void CurlTransfer::Cancel() {
    canceled_.store(true);
    // Released here, on the main thread, so that nothing they capture is destroyed by the worker.
    done_ = nullptr;
    progress_ = nullptr;
    // Comes after the flag is set, so whoever is woken finds the transfer canceled. Without a
    // wake, the next OnProgress call sees the flag.
    if (wake_) wake_();
}

// Needs the transfer to be held by a shared_ptr already, because a failure here goes through
// Deliver and its shared_from_this.
bool CurlTransfer::Begin() {
    if (!HasWebScheme(request_.url)) {
        Fail(HttpResult::ConnectionError, "not an http or https address: " + request_.url);
        return false;
    }
    if (!request_.downloadPath.empty()) {
        std::filesystem::path final(request_.downloadPath);
        std::filesystem::path folder = final.parent_path();
        if (folder.empty()) folder = ".";
        std::string name = final.filename().string();
        if (request_.resumable) {
            if (!BeginResumable(folder, name)) return false;
        }
        // "save.zip" becomes ".save.zip.part-XXXXXX" in the target's own folder, so the final
        // rename stays within one file system and replaces the target in one step.
        name.insert(0, 1, '.');
        name += ".part-XXXXXX";
        std::string pattern = (folder / name).string();
        RemoveLeftoverParts(folder);
        if (!keepPartial_) {
            // mkstemp writes the chosen name over the X characters in pattern, which is why
            // tempPath_ is taken from it only afterwards.
            fd_ = ::mkstemp(pattern.data());
            if (fd_ < 0) {
                Fail(HttpResult::DataError,
                     "cannot create a file beside " + request_.downloadPath + ": " + std::strerror(errno));
                return false;
            }
            tempPath_ = pattern;
            ::flock(fd_, LOCK_EX | LOCK_NB);  // a fresh file: marks it as in use for RemoveLeftoverParts
        }
    }
    easy_ = curl_easy_init();
    if (!easy_) {
        Fail(HttpResult::ConnectionError, "curl could not start a transfer");
        return false;
    }
    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    // Timeouts must not use signals, as this runs on a worker thread.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so an answer cannot lead the transfer to a file
    // or another protocol.
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request_.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(request_.maxRedirects));
    long timeoutMs = static_cast<long>(request_.timeoutSeconds * 1000.0);
    // Zero would mean no time limit to curl, so a timeout that rounds down to nothing, such as
    // 0.0004 seconds, becomes 1 ms.
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeoutMs > 0 ? timeoutMs : 1L);
    // Lets curl refuse an answer whose announced length is over the cap before any body arrives.
    // With truncateOverMax that would lose the part to be kept, so OnBody alone applies the cap
    // there.
    if (!request_.truncateOverMax)
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.maxBytes));
    // A request's own "User-Agent" header replaces this one.
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Kovra");
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // Progress calls stay on even when the caller wants no reports, since OnProgress is also where
    // a cancel stops the transfer.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    for (const HttpHeader& h : request_.headers)
        headerList_ = curl_slist_append(headerList_, (h.name + ": " + h.value).c_str());
    if (request_.method == HttpMethod::Post) {
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        // curl reads the body from this memory without copying it; request_ lives as long as the
        // handle.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        // Waiting for "100 Continue" only costs a round trip with the servers we talk to.
        headerList_ = curl_slist_append(headerList_, "Expect:");
    }
    // Set once the list is complete; it may already hold the Range and If-Range lines from
    // BeginResumable.
    if (headerList_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    return true;
}

// Opens the fixed-name partial file, locks it and asks for the rest of what it holds. On false the
// failure is already delivered.
bool CurlTransfer::BeginResumable(const std::filesystem::path& folder, const std::string& name) {
    tempPath_ = (folder / ("." + name + ".partial")).string();
    fd_ = ::open(tempPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
        std::string why = std::strerror(errno);
        // keepPartial_ is still false here, so with the path left in place DropTemp would unlink
        // whatever stands there.
        tempPath_.clear();
        Fail(HttpResult::DataError, "cannot keep a partial download beside " + request_.downloadPath + ": " + why);
        return false;
    }
    // Set before the lock is tried: if another request holds it, DropTemp then only closes this
    // descriptor and leaves that request's file alone.
    keepPartial_ = true;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        Fail(HttpResult::DataError, request_.downloadPath + " is being downloaded by another request");
        return false;
    }
    // Gives the size and also leaves the write position at the end, where a 206 answer's bytes
    // belong. A file of 1000 bytes holds 0 to 999, so the request asks for "bytes=1000-".
    off_t size = ::lseek(fd_, 0, SEEK_END);
    resumeFrom_ = size > 0 ? static_cast<int64_t>(size) : 0;
    if (resumeFrom_ > 0) {
        headerList_ = curl_slist_append(headerList_, ("Range: bytes=" + std::to_string(resumeFrom_) + "-").c_str());
        // Only the same file's rest: a file changed since is sent whole.
        std::ifstream in(tempPath_ + "-validator");
        std::string validator;
        if (std::getline(in, validator) && !validator.empty())
            headerList_ = curl_slist_append(headerList_, ("If-Range: " + validator).c_str());
    }
    return true;
}

// On the first body bytes of a resumable download: append (206 from where the file ends), start
// afresh (a whole file), or keep the bytes out of the file (an error answer). False stops it.
bool CurlTransfer::CheckResumedBody() {
    bodyChecked_ = true;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        // The body is read and thrown away rather than stopped, so curl ends normally and Finish
        // can report the status.
        discardBody_ = true;
        return true;
    }
    std::string validator = response_.Header("ETag");
    if (validator.empty()) validator = response_.Header("Last-Modified");
    // Kept beside the partial file for the next request's If-Range.
    if (!validator.empty()) std::ofstream(tempPath_ + "-validator", std::ios::trunc) << validator << "\n";
    if (status == 206) {
        // "bytes START-END/TOTAL": only the rest of what the file holds is appended.
        std::string range = response_.Header("Content-Range");
        long long start = -1;
        if (std::sscanf(range.c_str(), "bytes %lld-", &start) == 1 && start == resumeFrom_ && resumeFrom_ > 0) {
            // Counts the bytes already on disk, so maxBytes limits the whole file and not just
            // this part.
            received_ = resumeFrom_;
            return true;
        }
        errorText_ = "the server sent another part (" + range + ") than the one asked for";
        writeFailed_ = true;
        resumeFrom_ = -1;  // the partial file is not to be trusted: started afresh next time
        return false;
    }
    // Both steps are needed: truncating does not move the write position, and writing on from the
    // old end would leave a gap of zeros at the start.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        errorText_ = std::strerror(errno);
        writeFailed_ = true;
        return false;
    }
    resumeFrom_ = 0;
    return true;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    size_t n = size * count;
    // Returning fewer bytes than were given makes curl end the transfer with a write error; the
    // flags set on the way tell Finish the real cause.
    if (t->keepPartial_ && !t->bodyChecked_ && !t->CheckResumedBody()) return 0;
    if (t->discardBody_) return n;  // an error page: not part of the file
    if (t->received_ + static_cast<int64_t>(n) > t->request_.maxBytes) {
        t->overCap_ = true;
        if (t->request_.truncateOverMax && t->fd_ < 0) {
            // Takes just what still fits: with a cap of 100 and 90 received, a block of 20 gives
            // its first 10.
            t->response_.body.append(data, static_cast<size_t>(t->request_.maxBytes - t->received_));
            t->received_ = t->request_.maxBytes;
        }
        return 0;  // curl stops with a write error
    }
    t->received_ += static_cast<int64_t>(n);
    if (t->fd_ < 0) {
        t->response_.body.append(data, n);
        return n;
    }
    size_t done = 0;
    while (done < n) {
        // write may take less than it was offered, so the loop goes on from where it stopped; an
        // interrupted call is tried again.
        ssize_t w = ::write(t->fd_, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            t->writeFailed_ = true;
            t->errorText_ = std::strerror(errno);
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    return n;
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        t->response_.headers.clear();  // a new answer (after a redirect or "100 Continue")
        return n;
    }
    size_t colon = line.find(':');
    // Status lines are handled above, and the blank line that ends the headers has no colon, so it
    // is skipped.
    if (colon != std::string_view::npos && colon > 0)
        t->response_.headers.push_back({Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))});
    return n;
}

int CurlTransfer::OnProgress(void* self, long long total, long long now, long long, long long) {
    auto* t = static_cast<CurlTransfer*>(self);
    // A nonzero return makes curl abort the transfer.
    if (t->canceled_.load()) return 1;
    // The exchange stands last, so the flag is taken only when a report is really posted;
    // otherwise nothing would ever clear it.
    if (!t->wantsProgress_ || now <= 0 || t->progressQueued_.exchange(true)) return 0;
    // One report in the queue at a time: a fast transfer never floods the main thread.
    HttpProgress p{now, total > 0 ? total : -1};
    t->post_([keep = t->shared_from_this(), p] {
        // Cleared before the callback runs, so the worker can queue the next report meanwhile.
        keep->progressQueued_.store(false);
        if (!keep->canceled_.load() && !keep->delivered_ && keep->progress_) keep->progress_(p);
    });
    return 0;
}

void CurlTransfer::Fail(HttpResult result, std::string error) {
    response_.result = result;
    response_.error = std::move(error);
    DropTemp();
    Deliver();
}

// The order of the tests matters: passing the cap and a failed write both reach here as curl's
// write error, and the cap is told apart first. The file is committed or dropped before Deliver
// moves response_ away.
void CurlTransfer::Finish(int code) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<int>(status);
    HttpResponse& r = response_;
    // Cut at the cap on purpose: the answer counts as it came.
    if (overCap_ && request_.truncateOverMax && status > 0 && fd_ < 0) code = CURLE_OK;
    if (code == CURLE_OK && status >= 400) {
        r.result = HttpResult::HttpError;
        r.error = "HTTP status " + std::to_string(status) + " from " + request_.url;
    } else if (code == CURLE_OK) {
        r.result = HttpResult::Success;
    } else if (overCap_ || code == CURLE_FILESIZE_EXCEEDED) {
        r.result = HttpResult::DataError;
        r.error = "answer larger than " + std::to_string(request_.maxBytes) + " bytes from " + request_.url;
    } else if (writeFailed_) {
        r.result = HttpResult::DataError;
        r.error = "cannot write " + request_.downloadPath + ": " + errorText_;
    } else {
        r.result = HttpResult::ConnectionError;
        r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        // An answer that broke off does not count as one, so its status is not passed on.
        r.status = 0;
        std::string reason = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(code));
        r.error = r.timedOut ? "timed out: " : "";
        r.error.append(reason).append(" (").append(request_.url).append(")");
    }
    if (fd_ >= 0) {
        if (r.result == HttpResult::Success) {
            if (!CommitDownload()) {
                r.result = HttpResult::DataError;
                r.error = "cannot write " + request_.downloadPath + ": " + errorText_;
            }
        } else {
            DropTemp();
        }
    }
    Deliver();
}

bool CurlTransfer::CommitDownload() {
    // The data is flushed before the rename, so a crash cannot leave the final name on a
    // half-written file.
    bool ok = ::fsync(fd_) == 0;
    if (!ok) errorText_ = std::strerror(errno);
    if (::close(fd_) != 0 && ok) {
        ok = false;
        errorText_ = std::strerror(errno);
    }
    // The descriptor is given up even when close failed, so DropTemp does not close it a second
    // time.
    fd_ = -1;
    if (ok && std::rename(tempPath_.c_str(), request_.downloadPath.c_str()) != 0) {
        ok = false;
        errorText_ = std::strerror(errno);
    }
    if (!ok) {
        DropTemp();
        return false;
    }
    if (keepPartial_) ::unlink((tempPath_ + "-validator").c_str());
    tempPath_.clear();
    std::string folder = std::filesystem::path(request_.downloadPath).parent_path().string();
    SyncFolder(folder.empty() ? "." : folder);
    return true;
}

void CurlTransfer::DropTemp() {
    if (keepPartial_) {
        // Kept for the next request, unless it cannot be trusted (another range, or one past
        // its end).
        if (fd_ >= 0 && (resumeFrom_ < 0 || response_.status == 416)) {
            // The partial file is emptied, not removed, while the lock is still held. The next
            // request finds size 0 and sends no Range.
            if (::ftruncate(fd_, 0) == 0) ::unlink((tempPath_ + "-validator").c_str());
        }
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        tempPath_.clear();
        return;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

// Posts nothing; setting the flag also silences a progress report that is still queued.
void CurlTransfer::Abandon() {
    canceled_.store(true);
    DropTemp();
}

// The posted function holds a reference to the transfer, so it outlives the worker's interest in
// it. response_ is moved out, so nothing may read it after this.
void CurlTransfer::Deliver() {
    post_([self = shared_from_this(), response = std::move(response_)] {
        if (self->canceled_.load() || self->delivered_) return;
        // Set before the callback, so Pending is already false inside it. Moving done_ to a local
        // lets its captures die here, on the delivery thread.
        self->delivered_ = true;
        HttpDone done = std::move(self->done_);
        self->progress_ = nullptr;
        if (done) done(response);
    });
}

}  // namespace kovra
