// Where an adapter gets its VAST documents and creative files and where its tracking goes: local
// files for the sandbox, HTTP for the VAST adapter. Called on the network's thread; completions
// may come on any thread (the resolver moves them back onto the network's thread).
#pragma once

#include <functional>
#include <string>

#include "backends/ads/AdCreative.h"

namespace kovra {

class AdTransport {
public:
    virtual ~AdTransport() = default;
    // The adapter's name, as reported at initialization and in response information.
    virtual std::string AdapterName() const = 0;
    // False, with the reason, when the adapter cannot serve (reported at initialization).
    virtual bool Ready(std::string& whyNot) const = 0;
    // The first document's address for one request of a unit.
    virtual std::string RequestAddress(AdFormat format, const std::string& unitId) = 0;
    using TextDone = std::function<void(bool ok, std::string body, std::string error)>;
    virtual void FetchDocument(const std::string& address, TextDone done) = 0;
    // `done` gets the local path of the file.
    using FileDone = std::function<void(bool ok, std::string path, std::string error)>;
    virtual void FetchMedia(const std::string& address, FileDone done) = 0;
    // Fire and forget. Any thread.
    virtual void Track(const std::string& address) = 0;
    // Main thread, as the network stops: gives the tracking still to go out up to `seconds`.
    virtual void Flush(double seconds) { (void)seconds; }
    // A file FetchMedia gave that the player could not show: a cache lets it go, so the next
    // load of that creative fetches it afresh instead of failing the same way for ever.
    virtual void Forget(const std::string& path) { (void)path; }
};

}  // namespace kovra
