#include "backends/ads/VastTransport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/services/AtomicFile.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace kovra {

namespace fs = std::filesystem;

namespace {

constexpr int64_t MAX_DOCUMENT_BYTES = 1 << 20;
constexpr double TRACKING_TIMEOUT_SECONDS = 10;

std::string PercentEncoded(const std::string& text) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string Failure(const HttpResponse& r) {
    if (r.result == HttpResult::HttpError) return "HTTP status " + std::to_string(r.status);
    return r.error.empty() ? "no answer" : r.error;
}

}  // namespace

// Sends one tracking request at a time, so the server sees them in the order they were fired.
struct VastTransport::Tracker : std::enable_shared_from_this<Tracker> {
    HttpClient* client = nullptr;
    std::deque<std::string> waiting;
    HttpRequestHandle inFlight;

    void Add(std::string address) {
        waiting.push_back(std::move(address));
        if (!inFlight.Pending()) Next();
    }
    void Next() {
        if (waiting.empty()) return;
        HttpRequest request;
        request.url = std::move(waiting.front());
        waiting.pop_front();
        request.timeoutSeconds = TRACKING_TIMEOUT_SECONDS;
        request.maxBytes = 64 << 10;
        std::weak_ptr<Tracker> weak = shared_from_this();
        std::string url = request.url;
        inFlight = client->Send(std::move(request), [weak, url](const HttpResponse& r) {
            if (!r.Ok()) Log::Info("AdNetwork vast: tracking " + url + " failed: " + Failure(r));
            if (auto self = weak.lock()) {
                // Released first: this runs inside the handle's own delivery.
                HttpRequestHandle done = std::move(self->inFlight);
                done.Detach();
                self->Next();
            }
        });
    }
};

VastTransport::VastTransport(const AdNetworkSettings& settings, std::string cacheFolder, HttpClient& client)
    : settings_(settings),
      cacheFolder_(std::move(cacheFolder)),
      client_(client),
      tracker_(std::make_shared<Tracker>()) {
    tracker_->client = &client_;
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
    ReplaceAll(address, "{unit}", PercentEncoded(unitId));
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
    MainThread::Post([client = &client_, request = std::move(request), done = std::move(done)]() mutable {
        client
            ->Send(std::move(request),
                   [done](const HttpResponse& r) {
                       if (r.Ok()) done(true, r.body, "");
                       else done(false, "", Failure(r));
                   })
            .Detach();
    });
}

std::string VastTransport::CachePath(const std::string& address) const {
    // FNV-1a: stable from run to run, so a cached creative is found again after a restart.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : address) hash = (hash ^ c) * 1099511628211ull;
    std::string path = address.substr(0, address.find_first_of("?#"));
    std::string extension;
    size_t dot = path.find_last_of('.');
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
    MainThread::Post([client = &client_, request = std::move(request), path, done = std::move(done)]() mutable {
        client
            ->Send(std::move(request),
                   [path, done](const HttpResponse& r) {
                       if (r.Ok()) done(true, path, "");
                       else done(false, "", Failure(r));
                   })
            .Detach();
    });
}

void VastTransport::Forget(const std::string& path) {
    // Only a file of the cache: the path came back from FetchMedia, never from a document.
    std::error_code ec;
    if (fs::path(path).parent_path() != fs::path(CachePath("x")).parent_path() || !fs::remove(path, ec)) return;
    Log::Info("AdNetwork vast: " + path + " could not be shown; removed from the cache");
}

void VastTransport::Track(const std::string& address) {
    MainThread::Post([weak = std::weak_ptr<Tracker>(tracker_), address] {
        if (auto tracker = weak.lock()) tracker->Add(address);
    });
}

}  // namespace kovra
