#include "backends/ads/VastResolver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace kovra {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "app_open";
    }
    return "?";
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool PlayableVideo(const VastMediaFile& m) {
    std::string type = Lower(m.type);
    std::string delivery = Lower(m.delivery);
    if (!delivery.empty() && delivery != "progressive") return false;
    if (!type.empty()) return type == "video/mp4";
    std::string uri = Lower(m.uri);
    return EndsWith(uri.substr(0, uri.find('?')), ".mp4");
}

bool Picture(const VastImage& image) {
    std::string type = Lower(image.creativeType);
    return type.empty() || type == "image/png" || type == "image/jpeg" || type == "image/jpg";
}

// A creative or wrapper address relative to the document that named it, as a browser reads it.
std::string Resolved(const std::string& base, const std::string& ref) {
    if (ref.find("://") != std::string::npos) return ref;
    size_t scheme = base.find("://");
    if (scheme == std::string::npos) return ref;  // sandbox files: already relative to their folder
    if (!ref.empty() && ref[0] == '/') return base.substr(0, base.find('/', scheme + 3)) + ref;
    std::string dir = base.substr(0, base.find_first_of("?#"));
    return dir.substr(0, dir.rfind('/') + 1) + ref;
}

// One request in flight: the chain so far and what it has gathered.
struct Request : std::enable_shared_from_this<Request> {
    std::shared_ptr<AdNetworkCore> core;
    AdTransport* transport = nullptr;  // the core's
    AdFormat format = AdFormat::Banner;
    VastResolver::Done done;
    std::set<std::string> visited;
    int wrappers = 0;
    AdCreative gathered;  // addresses of every document so far

    void Fail(int code, const std::string& message, int vastCode) {
        if (vastCode) {
            VastMacroValues values;
            values.errorCode = vastCode;
            // Once each: a document met twice (a wrapper loop) does not report twice.
            std::vector<std::string> errors;
            for (const std::string& e : gathered.errors)
                if (std::find(errors.begin(), errors.end(), e) == errors.end()) errors.push_back(e);
            core->Track(errors, values);
        }
        AdError error;
        error.code = code;
        error.domain = "kovra.ads." + transport->AdapterName();
        error.message = message;
        done(std::nullopt, error);
    }

    void Fetch(const std::string& address) {
        if (!visited.insert(address).second) {
            Fail(AdError::INTERNAL_ERROR, "wrapper loop: " + address + " was already followed", VastError::WRAPPER);
            return;
        }
        auto self = shared_from_this();
        transport->FetchDocument(
            core->Expanded(address), [self, address](bool ok, std::string body, std::string error) {
                self->core->worker->Post([self, address, ok, body = std::move(body), error = std::move(error)] {
                    self->Read(address, ok, body, error);
                });
            });
    }

    void Read(const std::string& address, bool ok, const std::string& body, const std::string& error) {
        if (!ok) {
            Fail(AdError::NETWORK_ERROR, "cannot fetch the VAST document " + address + ": " + error,
                 wrappers > 0 ? VastError::WRAPPER_TIMEOUT : 0);
            return;
        }
        VastParseResult parsed = ParseVast(body);
        if (parsed.kind == VastParseResult::Kind::Malformed) {
            Fail(AdError::INTERNAL_ERROR, "malformed VAST from " + address + ": " + parsed.error, VastError::XML_PARSE);
            return;
        }
        Gather(parsed.ad);
        if (parsed.kind == VastParseResult::Kind::Empty) {
            Fail(AdError::NO_FILL, "no fill: empty VAST from " + address,
                 wrappers > 0 ? VastError::NO_ADS_AFTER_WRAPPER : 0);
            return;
        }
        if (parsed.ad.isWrapper) {
            if (++wrappers > VastResolver::MAX_WRAPPERS) {
                Fail(AdError::INTERNAL_ERROR, "more than " + std::to_string(VastResolver::MAX_WRAPPERS) + " wrappers",
                     VastError::WRAPPER_LIMIT);
                return;
            }
            Fetch(Resolved(address, parsed.ad.adTagUri));
            return;
        }
        AdCreative chosen;
        int vastCode = 0;
        std::string why;
        if (!VastResolver::ChooseCreative(parsed.ad, format, chosen, vastCode, why)) {
            Fail(AdError::INTERNAL_ERROR, why + " in " + address, vastCode);
            return;
        }
        // The inline document's own addresses were gathered already; wrappers' come first.
        chosen.impressions = gathered.impressions;
        chosen.errors = gathered.errors;
        chosen.tracking = gathered.tracking;
        if (chosen.kind == AdCreative::Kind::Video) chosen.progress = gathered.progress;
        chosen.clickTracking.insert(chosen.clickTracking.begin(), gathered.clickTracking.begin(),
                                    gathered.clickTracking.end());
        auto self = shared_from_this();
        std::string media = Resolved(address, chosen.file);
        transport->FetchMedia(media, [self, media, chosen](bool ok, std::string path, std::string error) mutable {
            self->core->worker->Post([self, media, chosen = std::move(chosen), ok, path = std::move(path),
                                      error = std::move(error)]() mutable {
                if (!ok) {
                    self->Fail(AdError::NETWORK_ERROR, "cannot fetch the creative " + media + ": " + error,
                               VastError::MEDIA_NOT_FOUND);
                    return;
                }
                chosen.file = path;
                chosen.assetUri = media;
                self->core->TrackEvent(chosen, "loaded");
                self->done(std::move(chosen), std::nullopt);
            });
        });
    }

    void Gather(const VastAd& ad) {
        auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
        append(gathered.impressions, ad.impressions);
        append(gathered.errors, ad.errors);
        append(gathered.tracking, ad.tracking);
        append(gathered.progress, ad.progress);
        if (ad.isWrapper) append(gathered.clickTracking, ad.clickTracking);
    }
};

}  // namespace

void VastResolver::Resolve(std::shared_ptr<AdNetworkCore> core, AdFormat format, const std::string& unitId, Done done) {
    auto request = std::make_shared<Request>();
    request->core = std::move(core);
    request->transport = request->core->transport.get();
    request->format = format;
    request->done = std::move(done);
    std::string address = request->transport->RequestAddress(format, unitId);
    request->core->worker->Post([request, address] { request->Fetch(address); });
}

bool VastResolver::ChooseCreative(const VastAd& ad, AdFormat format, AdCreative& out, int& vastCode, std::string& why) {
    out = AdCreative{};
    out.id = ad.id;
    out.title = ad.title;
    out.adSystem = ad.adSystem;
    out.priceCpm = ad.priceCpm;
    out.priceCurrency = ad.priceCurrency;
    if (format != AdFormat::Banner) {
        auto video = std::find_if(ad.mediaFiles.begin(), ad.mediaFiles.end(), PlayableVideo);
        if (video != ad.mediaFiles.end()) {
            out.kind = AdCreative::Kind::Video;
            out.file = video->uri;
            out.width = video->width;
            out.height = video->height;
            out.durationSeconds = ad.durationSeconds;
            out.skipOffsetSeconds = ad.skipOffsetSeconds;
            out.progress = ad.progress;
            out.clickThrough = ad.clickThrough;
            out.clickTracking = ad.clickTracking;
            return true;
        }
        if (format == AdFormat::Rewarded) {
            vastCode = VastError::NO_SUPPORTED_MEDIA;
            why = ad.mediaFiles.empty() ? "no MediaFile" : "no MediaFile the player can play (progressive MP4)";
            return false;
        }
    }
    const VastImage* best = nullptr;
    long bestScore = 0;
    for (const VastImage& image : ad.images) {
        if (!Picture(image)) continue;
        // Banners want the standard 320x50; full-screen pictures the largest one.
        long score = format == AdFormat::Banner ? -(std::labs(image.width - 320L) + 4 * std::labs(image.height - 50L))
                                                : static_cast<long>(image.width) * image.height;
        if (!best || score > bestScore) best = &image, bestScore = score;
    }
    if (!best) {
        vastCode = VastError::NO_SUPPORTED_MEDIA;
        why = format == AdFormat::Banner ? "no StaticResource picture for a banner"
                                         : "no MediaFile and no StaticResource picture";
        return false;
    }
    out.kind = AdCreative::Kind::Image;
    out.file = best->uri;
    out.width = best->width;
    out.height = best->height;
    out.clickThrough = best->clickThrough;
    out.clickTracking = best->clickTracking;
    return true;
}

}  // namespace kovra
