#include "backends/ads/VastTransport.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "backends/ads/VastMacros.h"
#include "engine/services/AtomicFile.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace kovra {

namespace fs = std::filesystem;

namespace {

constexpr int64_t MAX_DOCUMENT_BYTES = 1 << 20;
// Tracking requests queue behind one another, so a server that does not answer holds up the rest
// for up to this long.
constexpr double TRACKING_TIMEOUT_SECONDS = 10;

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string Failure(const HttpResponse& r) {
    if (r.result == HttpResult::HttpError) return "HTTP status " + std::to_string(r.status);
    return r.error.empty() ? "no answer" : r.error;
}

}  // namespace

// The tracking requests: fired in parallel, at most MAX_IN_FLIGHT at a time, so one slow pixel
// never holds up the others. Addresses arrive from any thread into the inbox; the main thread
// sends them and takes the answers, which the tracker's own client hands to the inbox too, so
// that Flush can wait for them at exit without the engine's frames.
struct VastTransport::Tracker : std::enable_shared_from_this<Tracker> {
    static constexpr size_t MAX_IN_FLIGHT = 8;
    static constexpr size_t MAX_WAITING = 512;

    // Shared with the client's poster, which outlives nothing it captures.
    struct Inbox {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::string> addresses;
        std::vector<std::function<void()>> answers;
        // Set once, before any use. Posted for every arrival (a pump finds little to do), so that
        // none is lost with the queue of an engine that went away meanwhile.
        std::function<void()> postPump;
    };
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();

    // Main thread.
    std::unique_ptr<HttpClient> client;
    std::deque<std::string> waiting;
    std::map<uint64_t, HttpRequestHandle> inFlight;
    uint64_t nextId = 0;
    size_t dropped = 0;

    void Start() {
        std::weak_ptr<Tracker> weak = shared_from_this();
        inbox->postPump = [weak] {
            MainThread::Post([weak] {
                if (auto self = weak.lock()) self->Pump();
            });
        };
        client = Http::MakeClient([box = inbox](std::function<void()> answer) {
            std::lock_guard<std::mutex> lock(box->mutex);
            box->answers.push_back(std::move(answer));
            box->changed.notify_all();
            box->postPump();
        });
    }
    ~Tracker() {
        client.reset();  // cancels what is in flight, without answers
        inFlight.clear();
    }

    // Any thread.
    void Add(std::string address) {
        std::lock_guard<std::mutex> lock(inbox->mutex);
        inbox->addresses.push_back(std::move(address));
        inbox->postPump();
    }

    void Pump() {
        std::deque<std::string> fresh;
        std::vector<std::function<void()>> answers;
        {
            std::lock_guard<std::mutex> lock(inbox->mutex);
            fresh.swap(inbox->addresses);
            answers.swap(inbox->answers);
        }
        for (auto& answer : answers) answer();
        for (auto& a : fresh) {
            if (waiting.size() >= MAX_WAITING) {
                waiting.pop_front();
                ++dropped;
            }
            waiting.push_back(std::move(a));
        }
        Launch();
    }

    void Launch() {
        while (inFlight.size() < MAX_IN_FLIGHT && !waiting.empty()) {
            HttpRequest request;
            request.url = std::move(waiting.front());
            waiting.pop_front();
            request.timeoutSeconds = TRACKING_TIMEOUT_SECONDS;
            request.maxBytes = 64 << 10;
            request.truncateOverMax = true;
            uint64_t id = nextId++;
            std::weak_ptr<Tracker> weak = shared_from_this();
            std::string url = request.url;
            inFlight.emplace(id, client->Send(std::move(request), [weak, id, url](const HttpResponse& r) {
                if (!r.Ok()) Log::Info("AdNetwork vast: tracking " + url + " failed: " + Failure(r));
                if (auto self = weak.lock()) self->Finished(id);
            }));
        }
    }

    void Finished(uint64_t id) {
        auto it = inFlight.find(id);
        if (it == inFlight.end()) return;
        it->second.Detach();  // this runs inside the handle's own delivery
        inFlight.erase(it);
        Launch();
    }

    // Waits up to `seconds` for what is still to go out; what is left then is dropped.
    void Flush(double seconds) {
        auto deadline =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        Pump();
        while (!waiting.empty() || !inFlight.empty()) {
            {
                std::unique_lock<std::mutex> lock(inbox->mutex);
                if (!inbox->changed.wait_until(lock, deadline, [&] { return !inbox->answers.empty(); })) break;
            }
            Pump();
        }
        size_t left = waiting.size() + inFlight.size() + dropped;
        if (left > 0)
            Log::Info("AdNetwork vast: " + std::to_string(left) + " tracking requests did not go out before exit");
        waiting.clear();
        inFlight.clear();
        dropped = 0;
    }
};

VastTransport::VastTransport(const AdNetworkSettings& settings, std::string cacheFolder, HttpClient& client)
    : settings_(settings),
      cacheFolder_(std::move(cacheFolder)),
      client_(client),
      tracker_(std::make_shared<Tracker>()) {
    tracker_->Start();
    int removed = PruneCache(cacheFolder_, settings_.maxCacheBytes);
    if (removed > 0)
        Log::Info("AdNetwork vast: " + std::to_string(removed) + " old creatives removed from " + cacheFolder_);
}

int VastTransport::PruneCache(const std::string& folder, long long maxBytes) {
    struct Entry {
        fs::path path;
        fs::file_time_type written;
        uintmax_t size;
    };
    std::vector<Entry> files;
    std::error_code ec;
    long long total = 0;
    int removed = 0;
    // A linked cache folder is not ours to prune: the files there belong to whatever it points to.
    if (!IsOwnFolder(folder)) return 0;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        // Only the files themselves: a link in the cache is never followed to what it names.
        if (e.symlink_status(ec).type() != fs::file_type::regular) continue;
        // A download that never finished leaves its temporary file (".NAME.part-..."): never used.
        if (e.path().filename().string().rfind('.', 0) == 0) {
            removed += fs::remove(e.path(), ec) ? 1 : 0;
            continue;
        }
        files.push_back({e.path(), e.last_write_time(ec), e.file_size(ec)});
        total += static_cast<long long>(files.back().size);
    }
    std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.written < b.written; });
    for (const Entry& f : files) {
        if (total <= maxBytes) break;
        if (fs::remove(f.path, ec)) {
            total -= static_cast<long long>(f.size);
            ++removed;
        }
    }
    return removed;
}

bool VastTransport::Ready(std::string& whyNot) const {
    if (!settings_.vastUrl.empty()) return true;
    whyNot = "no VAST address is set (adNetwork.vastUrl)";
    return false;
}

std::string VastTransport::RequestAddress(AdFormat format, const std::string& unitId) {
    std::string address = settings_.vastUrl;
    ReplaceAll(address, "{unit}", VastUrlEncoded(unitId));
    ReplaceAll(address, "{format}", AdFormatName(format));
    return address;
}

void VastTransport::FetchDocument(const std::string& address, TextDone done) {
    HttpRequest request;
    request.url = address;
    request.timeoutSeconds = settings_.requestTimeoutSeconds;
    request.maxBytes = MAX_DOCUMENT_BYTES;
    // Started on the main thread; the request runs to its end without an owner (its answer
    // carries everything it needs).
    // A load waited on: on the wall clock, and a headless run paces its frames until it ends.
    MainThread::Post([client = &client_, request = std::move(request), done = std::move(done),
                      wait = NetworkWait::Hold()]() mutable {
        client
            ->Send(std::move(request),
                   [done, wait](const HttpResponse& r) {
                       if (r.Ok()) done(true, r.body, "");
                       else done(false, "", Failure(r));
                   })
            .Detach();
    });
}

std::string VastTransport::CachePath(const std::string& address) const {
    // FNV-1a: stable from run to run, so a cached creative is found again after a restart.
    uint64_t hash = 1469598103934665603ull;
    // Hashes the whole address, query included, so addresses that differ just in the query get
    // names of their own. Changing the arithmetic would rename cached creatives and make them
    // download again.
    for (unsigned char c : address) hash = (hash ^ c) * 1099511628211ull;
    std::string path = address.substr(0, address.find_first_of("?#"));
    std::string extension;
    size_t dot = path.find_last_of('.');
    // A dot counts only in the last path segment, and of the five characters after it the
    // alphanumeric ones are kept: clip.MP4?s=1 gives mp4. The name starts with a hex digit, so
    // PruneCache does not take it for a temporary file.
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        for (char c : path.substr(dot + 1, 5))
            if (std::isalnum(static_cast<unsigned char>(c)))
                extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return (fs::path(cacheFolder_) / (std::string(name) + (extension.empty() ? "" : "." + extension))).string();
}

void VastTransport::FetchMedia(const std::string& address, FileDone done) {
    std::string path = CachePath(address);
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path, ec)) && fs::file_size(path, ec) > 0) return done(true, path, "");
    std::string whyNot;
    if (!MakeOwnFolder(cacheFolder_, whyNot)) return done(false, "", "no cache for creatives: " + whyNot);
    HttpRequest request;
    request.url = address;
    request.timeoutSeconds = settings_.requestTimeoutSeconds * 4;
    request.maxBytes = settings_.maxCreativeBytes;
    request.downloadPath = path;
    MainThread::Post([client = &client_, request = std::move(request), path, done = std::move(done),
                      wait = NetworkWait::Hold()]() mutable {
        client
            ->Send(std::move(request),
                   [path, done, wait](const HttpResponse& r) {
                       if (r.Ok()) done(true, path, "");
                       else done(false, "", Failure(r));
                   })
            .Detach();
    });
}

void VastTransport::Forget(const std::string& path) {
    // Only a file of the cache: the path came back from FetchMedia, never from a document.
    std::error_code ec;
    // CachePath with a dummy address yields the cache folder in the same spelling FetchMedia
    // returns, which matters because the parent comparison is lexical. Once the file is gone, the
    // next FetchMedia for its address downloads it again.
    if (fs::path(path).parent_path() != fs::path(CachePath("x")).parent_path() || !fs::remove(path, ec)) return;
    Log::Info("AdNetwork vast: " + path + " could not be shown; removed from the cache");
}

void VastTransport::Track(const std::string& address) { tracker_->Add(address); }

void VastTransport::Flush(double seconds) { tracker_->Flush(seconds); }

}  // namespace kovra
