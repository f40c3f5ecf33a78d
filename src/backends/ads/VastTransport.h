// The VAST adapter's transport: documents from the ad server address template of the settings
// ({unit} and {format} filled in, percent-encoded), creatives downloaded once into a cache in the
// data folder (a temporary file renamed when complete, by the HTTP client; pruned to its cap at
// start-up), and tracking
// requests sent in parallel (a bounded number at a time), given a bounded time at exit. Requests are started on the
// main thread, as the HTTP client wants; its answers come back there and are handed on.
// Created on the main thread; the AdTransport calls come from the network's thread.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "backends/ads/AdNetworkSettings.h"
#include "backends/ads/AdTransport.h"
#include "platform/http.h"

namespace kovra {

class VastTransport : public AdTransport {
public:
    // `client` must outlive the transport (the process's Http::Client(), or a test's).
    VastTransport(const AdNetworkSettings& settings, std::string cacheFolder, HttpClient& client);
    std::string AdapterName() const override { return "vast"; }
    bool Ready(std::string& whyNot) const override;
    std::string RequestAddress(AdFormat format, const std::string& unitId) override;
    void FetchDocument(const std::string& address, TextDone done) override;
    void FetchMedia(const std::string& address, FileDone done) override;
    void Track(const std::string& address) override;
    void Flush(double seconds) override;
    void Forget(const std::string& path) override;

    // Where a creative address is cached: a name made from the address, with its extension.
    std::string CachePath(const std::string& address) const;
    // Removes the least recently written creatives until the cache holds at most `maxBytes`;
    // leftovers of interrupted downloads go first. Returns the files removed.
    static int PruneCache(const std::string& folder, long long maxBytes);

private:
    struct Tracker;  // main thread: the tracking requests waiting their turn
    const AdNetworkSettings settings_;
    const std::string cacheFolder_;
    HttpClient& client_;
    std::shared_ptr<Tracker> tracker_;
};

}  // namespace kovra
