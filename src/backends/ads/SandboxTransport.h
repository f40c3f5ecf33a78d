// The sandbox adapter's transport: VAST documents and creatives from the game's own test adverts
// in content/ads/ (one document per format, "<format>.xml"), each after the configured latency,
// with the configured fill rate and failure kind applied; tracking is written to the log. Runs
// on the network's thread.
#pragma once

#include <random>
#include <string>

#include "backends/ads/AdNetworkSettings.h"
#include "backends/ads/AdTransport.h"
#include "backends/ads/AdWorker.h"

namespace kovra {

class SandboxTransport : public AdTransport {
public:
    SandboxTransport(AdWorker& worker, std::string adsFolder, const AdNetworkSettings& settings);
    std::string AdapterName() const override { return "sandbox"; }
    bool Ready(std::string& whyNot) const override;
    std::string RequestAddress(AdFormat format, const std::string& unitId) override;
    void FetchDocument(const std::string& address, TextDone done) override;
    void FetchMedia(const std::string& address, FileDone done) override;
    void Track(const std::string& address) override;

private:
    std::string Resolve(const std::string& address) const;  // a path in the ads folder

    AdWorker& worker_;
    const std::string folder_;
    const AdNetworkSettings settings_;
    std::mt19937 random_;  // network thread only
};

}  // namespace kovra
