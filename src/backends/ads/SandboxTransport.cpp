/*
 * Serves adverts from a local folder, with the delay, fill rate and failures of a network imitated
 * from the settings. Both fetches post a task that runs after latencySeconds on the worker's
 * clock, resolves the address inside the folder and calls done on the worker's thread; tracking is
 * only logged. The tasks hold a bare this, so the transport must outlive any still queued.
 */
#include "backends/ads/SandboxTransport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace kovra {

namespace fs = std::filesystem;

SandboxTransport::SandboxTransport(AdWorker& worker, std::string adsFolder, const AdNetworkSettings& settings)
    : worker_(worker), folder_(std::move(adsFolder)), settings_(settings), random_(settings.seed) {}

bool SandboxTransport::Ready(std::string& whyNot) const {
    std::error_code ec;
    if (fs::is_directory(folder_, ec)) return true;
    whyNot = "no test adverts in " + folder_;
    return false;
}

std::string SandboxTransport::RequestAddress(AdFormat format, const std::string&) {
    return std::string(AdFormatName(format)) + ".xml";
}

std::string SandboxTransport::Resolve(const std::string& address) const {
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    // Only files of the ads folder: a document naming "../x" or an absolute path elsewhere is refused.
    fs::path full = fs::weakly_canonical(fs::path(folder_) / path);
    fs::path root = fs::weakly_canonical(fs::path(folder_));
    // Compared component by component, so the folder "ads" does not admit its neighbour "ads2" as
    // a text prefix would. An empty result means refused.
    auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    return r == root.end() ? full.string() : std::string();
}

// One number is drawn per request even when loadFailure settles the outcome, which keeps the
// sequence the same. Draws lie in [0, 1), so a fillRate of 1 fills every request and 0 none.
void SandboxTransport::FetchDocument(const std::string& address, TextDone done) {
    // Decided now, in request order, so the draws do not depend on thread timing.
    bool filled = std::uniform_real_distribution<double>(0, 1)(random_) < settings_.fillRate;
    worker_.Post(
        [this, address, filled, done = std::move(done)] {
            using F = AdNetworkSettings::LoadFailure;
            if (settings_.loadFailure == F::Network) return done(false, "", "sandbox network failure (loadFailure)");
            // No fill is a successful fetch of a document without an Ad, so done gets true and
            // only the body tells.
            if (settings_.loadFailure == F::NoFill || !filled) return done(true, "<VAST version=\"4.1\"/>", "");
            if (settings_.loadFailure == F::Malformed) return done(true, "<VAST version=\"4.1\"><Ad><InLine>", "");
            std::string path = Resolve(address);
            std::ifstream in(path, std::ios::binary);
            if (path.empty() || !in) return done(false, "", "no sandbox document " + address);
            std::stringstream text;
            text << in.rdbuf();
            done(true, text.str(), "");
        },
        settings_.latencySeconds);
}

void SandboxTransport::FetchMedia(const std::string& address, FileDone done) {
    worker_.Post(
        [this, address, done = std::move(done)] {
            std::string path = Resolve(address);
            std::error_code ec;
            // An address that resolves to a directory is refused too, and ec keeps a file system
            // error from throwing on the worker's thread.
            if (settings_.loadFailure == AdNetworkSettings::LoadFailure::Media || path.empty() ||
                !fs::is_regular_file(path, ec))
                return done(false, "", "404: no file " + address + " in the sandbox");
            done(true, path, "");
        },
        settings_.latencySeconds);
}

void SandboxTransport::Track(const std::string& address) { Log::Info("AdNetwork sandbox: tracking " + address); }

}  // namespace kovra
