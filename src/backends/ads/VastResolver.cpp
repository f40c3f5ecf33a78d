/*
 * Turns an ad request into a creative whose file has been fetched. Resolve posts a Request to the
 * core's worker; FetchList gets a document, Read parses it, ResolveList tries its ads one after
 * another, and ResolveAd either follows a wrapper back to FetchList or picks a creative and
 * fetches its media. Transport answers are posted to the worker before they are handled. What a
 * branch has gathered travels by value in its Chain, and the callbacks hold the Request by
 * shared_ptr, so it lives until the last of them is gone.
 */
#include "backends/ads/VastResolver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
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
    if (!m.apiFramework.empty()) return false;  // interactive (VPAID): not run here
    // A given type decides alone; the file name is looked at just when the type is missing. The
    // query is cut first, so "clip.MP4?v=2" still passes.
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
    // The search starts behind "://", so the slash it finds is the end of the host, and the whole
    // path is replaced.
    if (!ref.empty() && ref[0] == '/') return base.substr(0, base.find('/', scheme + 3)) + ref;
    // Query and fragment go first: a slash inside them would otherwise be taken for the end of the
    // folder. Behind the host, a/b.xml?u=x/y leaves the folder a/, so c.mp4 becomes a/c.mp4.
    std::string dir = base.substr(0, base.find_first_of("?#"));
    return dir.substr(0, dir.rfind('/') + 1) + ref;
}

// What a branch of a load has met on its way down a wrapper chain: the addresses of its
// documents, the documents it followed (a loop is refused) and what its last wrapper allows.
struct Chain {
    AdCreative gathered;
    std::set<std::string> visited;
    int wrappers = 0;
    bool followWrappers = true;
    bool podsAllowed = true;
};

void Gather(AdCreative& to, const VastAd& ad) {
    auto append = [](auto& into, const auto& from) { into.insert(into.end(), from.begin(), from.end()); };
    append(to.impressions, ad.impressions);
    append(to.errors, ad.errors);
    append(to.tracking, ad.tracking);
    append(to.progress, ad.progress);
    // An inline ad's click addresses are left out: ChooseCreative takes those of the video or
    // picture it picks, and ResolveAd puts the wrappers' in front.
    if (ad.isWrapper) append(to.clickTracking, ad.clickTracking);
}

using ListDone = std::function<void(std::vector<AdCreative> creatives, std::optional<AdError> error)>;

// One load in flight: a document's ads are tried in play order (the pod by sequence, then the
// stand-alone ads as fallbacks), each down its own wrapper chain.
struct Request : std::enable_shared_from_this<Request> {
    std::shared_ptr<AdNetworkCore> core;
    AdTransport* transport = nullptr;  // the core's
    AdFormat format = AdFormat::Banner;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    AdError Error(int code, const std::string& message) const {
        AdError error;
        error.code = code;
        error.domain = "kovra.ads." + transport->AdapterName();
        error.message = message;
        return error;
    }

    // Fires the chain's Error addresses with `vastCode`, once each.
    void Report(const std::vector<std::string>& addresses, int vastCode) {
        VastMacroValues values;
        values.errorCode = vastCode;
        std::vector<std::string> errors;
        for (const std::string& e : addresses)
            if (std::find(errors.begin(), errors.end(), e) == errors.end()) errors.push_back(e);
        core->Track(errors, values);
    }

    void Fail(const Chain& chain, int code, const std::string& message, int vastCode, const ListDone& done) {
        // Code 0 means nothing to report. The chain must already hold the failing document's Error
        // addresses, as only gathered ones are called.
        if (vastCode) Report(chain.gathered.errors, vastCode);
        done({}, Error(code, message));
    }

    // Fetches one document and resolves its ads.
    void FetchList(const std::string& address, Chain chain, ListDone done) {
        // The address is compared before core->Expanded is applied, so a value filled in there
        // cannot hide a loop. The set belongs to this chain's own copy, so two ads of one document
        // may still lead to the same address.
        if (!chain.visited.insert(address).second) {
            Fail(chain, AdError::INTERNAL_ERROR, "wrapper loop: " + address + " was already followed",
                 VastError::WRAPPER, done);
            return;
        }
        auto self = shared_from_this();
        transport->FetchDocument(
            core->Expanded(address), [self, address, chain = std::move(chain), done = std::move(done)](
                                         bool ok, std::string body, std::string error) mutable {
                // Whatever thread the transport answers on, Read runs as a task of the worker.
                // body and error are moved into the task, as they must outlive this callback.
                self->core->worker->Post([self, address, chain = std::move(chain), done = std::move(done), ok,
                                          body = std::move(body), error = std::move(error)]() mutable {
                    self->Read(address, ok, body, error, std::move(chain), std::move(done));
                });
            });
    }

    void Read(const std::string& address, bool ok, const std::string& body, const std::string& error, Chain chain,
              ListDone done) {
        // Above 0 this document was reached through a wrapper, whose Error addresses are in the
        // chain. The first document has none yet, so a failed fetch there passes 0 and reports
        // nothing.
        const bool wrapped = chain.wrappers > 0;
        if (!ok) {
            Fail(chain, AdError::NETWORK_ERROR, "cannot fetch the VAST document " + address + ": " + error,
                 wrapped ? VastError::WRAPPER_TIMEOUT : 0, done);
            return;
        }
        VastParseResult parsed = ParseVast(body);
        if (parsed.kind == VastParseResult::Kind::Malformed) {
            Fail(chain, AdError::INTERNAL_ERROR, "malformed VAST from " + address + ": " + parsed.error,
                 VastError::XML_PARSE, done);
            return;
        }
        if (parsed.kind == VastParseResult::Kind::UnsupportedVersion) {
            // Added first because Fail calls just what the chain holds; ParseVast put the root's
            // and the ads' Error addresses in this list.
            chain.gathered.errors.insert(chain.gathered.errors.end(), parsed.ad.errors.begin(), parsed.ad.errors.end());
            Fail(chain, AdError::INTERNAL_ERROR, parsed.error + " (" + address + ")", VastError::VERSION, done);
            return;
        }
        if (parsed.kind == VastParseResult::Kind::Empty) {
            // A no-ad answer's own Error addresses report it; after wrappers, theirs too (303).
            if (wrapped) {
                chain.gathered.errors.insert(chain.gathered.errors.end(), parsed.rootErrors.begin(),
                                             parsed.rootErrors.end());
                Report(chain.gathered.errors, VastError::NO_ADS_AFTER_WRAPPER);
            } else {
                VastMacroValues values;  // [ERRORCODE] -2: no error, only no ad
                core->Track(parsed.rootErrors, values);
            }
            done({}, Error(AdError::NO_FILL, "no fill: empty VAST from " + address));
            return;
        }
        std::vector<VastAd> ads;
        // Copied because the pointers lead into parsed, which ends with this function, while the
        // ads are still needed in later callbacks. When pods are not allowed and the document has
        // nothing else, the list is empty and ResolveList answers NO_FILL.
        for (const VastAd* ad : VastPlayOrder(parsed.ads, chain.podsAllowed)) ads.push_back(*ad);
        ResolveList(std::make_shared<std::vector<VastAd>>(std::move(ads)), 0, address, std::move(chain), {}, {},
                    std::move(done));
    }

    // Tries ads[index...]: every ad of the pod is played that resolves; without any, the
    // stand-alone ones in turn until one does.
    void ResolveList(std::shared_ptr<std::vector<VastAd>> ads, size_t index, std::string address, Chain chain,
                     std::vector<AdCreative> got, std::optional<AdError> lastError, ListDone done) {
        // One pass starts one ad and returns; its callback calls back in with index + 1, so the
        // ads load in turn, not side by side. Pod ads stand before the stand-alone ones, which the
        // break below relies on.
        for (; index < ads->size(); ++index) {
            const VastAd& ad = (*ads)[index];
            bool inPod = ad.sequence > 0;
            if (!inPod && !got.empty()) break;  // the pod played: its fallbacks are not needed
            auto self = shared_from_this();
            ResolveAd(ad, address, chain,
                      [self, ads, index, address, chain, got = std::move(got), done, inPod,
                       fallback = !ad.isWrapper || ad.fallbackOnNoAd](std::vector<AdCreative> creatives,
                                                                      std::optional<AdError> error) mutable {
                          // Traced: of pod ads A, B and C, A resolves and is kept; B is a wrapper
                          // that fails without fallbackOnNoAd, so the load ends with A alone and C
                          // is not tried. Had B been inline, C would come next.
                          if (!error) {
                              for (AdCreative& c : creatives) got.push_back(std::move(c));
                              if (!inPod) return done(std::move(got), std::nullopt);
                          } else if (!fallback) {
                              // A wrapper that brought no ad, without fallbackOnNoAd: the load ends.
                              if (!got.empty()) return done(std::move(got), std::nullopt);
                              return done({}, error);
                          }
                          self->ResolveList(ads, index + 1, address, std::move(chain), std::move(got), error,
                                            std::move(done));
                      });
            return;
        }
        if (!got.empty()) return done(std::move(got), std::nullopt);
        // Reached with nothing to play: the last ad's error is passed on, and NO_FILL stands in
        // when no ad was tried.
        done({}, lastError ? lastError : Error(AdError::NO_FILL, "no ad of " + address + " could be served"));
    }

    void ResolveAd(const VastAd& ad, const std::string& address, Chain chain, ListDone done) {
        // Done before anything can fail, so this ad's own Error addresses are called too.
        Gather(chain.gathered, ad);
        if (ad.isWrapper) {
            if (!chain.followWrappers) {
                Fail(chain, AdError::INTERNAL_ERROR, "a wrapper where followAdditionalWrappers=\"false\" allows none",
                     VastError::WRAPPER_LIMIT, done);
                return;
            }
            // The count includes this wrapper: MAX_WRAPPERS of them may follow each other, and the
            // next one is refused before its document is fetched.
            if (++chain.wrappers > VastResolver::MAX_WRAPPERS) {
                Fail(chain, AdError::INTERNAL_ERROR,
                     "more than " + std::to_string(VastResolver::MAX_WRAPPERS) + " wrappers", VastError::WRAPPER_LIMIT,
                     done);
                return;
            }
            // Both describe the next document and replace what an outer wrapper said; they are not
            // combined.
            chain.followWrappers = ad.followAdditionalWrappers;
            chain.podsAllowed = ad.allowMultipleAds;
            FetchList(Resolved(address, ad.adTagUri), std::move(chain), std::move(done));
            return;
        }
        AdCreative chosen;
        int vastCode = 0;
        std::string why;
        if (!VastResolver::ChooseCreative(ad, format, chosen, vastCode, why, core->MediaFit())) {
            Fail(chain, AdError::INTERNAL_ERROR, why + " in " + address, vastCode, done);
            return;
        }
        // An interactive file was passed over for the plain one: said once, the ad still plays.
        if (ad.interactiveFile || std::any_of(ad.mediaFiles.begin(), ad.mediaFiles.end(),
                                              [](const VastMediaFile& m) { return !m.apiFramework.empty(); }))
            Report(chain.gathered.errors, VastError::INTERACTIVE_SKIPPED);
        // The chain's addresses, wrappers' first, the inline document's own among them.
        chosen.impressions = chain.gathered.impressions;
        chosen.errors = chain.gathered.errors;
        chosen.tracking = chain.gathered.tracking;
        // Assigned, not appended: the chain already has the inline ad's own progress addresses,
        // and ChooseCreative copied them as well, so appending would list them twice.
        if (chosen.kind == AdCreative::Kind::Video) chosen.progress = chain.gathered.progress;
        std::vector<std::string> wrapperClicks = chain.gathered.clickTracking;
        chosen.clickTracking.insert(chosen.clickTracking.begin(), wrapperClicks.begin(), wrapperClicks.end());
        auto self = shared_from_this();
        std::string media = Resolved(address, chosen.file);
        auto asked = std::chrono::steady_clock::now();
        transport->FetchMedia(
            media, [self, media, chosen, chain, done, asked](bool ok, std::string path, std::string error) mutable {
                self->core->worker->Post([self, media, chosen = std::move(chosen), chain = std::move(chain),
                                          done = std::move(done), ok, path = std::move(path), error = std::move(error),
                                          asked]() mutable {
                    if (!ok) {
                        self->Fail(chain, AdError::NETWORK_ERROR, "cannot fetch the creative " + media + ": " + error,
                                   VastError::MEDIA_NOT_FOUND, done);
                        return;
                    }
                    self->core->MeasureDownload(path, std::chrono::steady_clock::now() - asked);
                    // From here file is the path the transport gave, and assetUri keeps the
                    // address it came from. Both are set before the loaded event goes out with
                    // this creative.
                    chosen.file = path;
                    chosen.assetUri = media;
                    self->core->TrackEvent(chosen, "loaded");
                    done({std::move(chosen)}, std::nullopt);
                });
            });
    }
};

}  // namespace

// RequestAddress runs on the caller's thread, the rest in tasks of the worker, and done is called
// from there. It gets either a creative or nullopt with the error.
void VastResolver::Resolve(std::shared_ptr<AdNetworkCore> core, AdFormat format, const std::string& unitId, Done done) {
    auto request = std::make_shared<Request>();
    request->core = std::move(core);
    request->transport = request->core->transport.get();
    request->format = format;
    std::string address = request->transport->RequestAddress(format, unitId);
    request->core->worker->Post([request, address, done = std::move(done)] {
        request->FetchList(address, Chain{}, [done](std::vector<AdCreative> creatives, std::optional<AdError> error) {
            if (error || creatives.empty()) return done(std::nullopt, error);
            // A pod plays as one advert: its later ads follow the first.
            AdCreative first = std::move(creatives.front());
            // Starts at the second entry, since the first was moved out above; a single ad leaves
            // podNext empty.
            first.podNext.assign(std::make_move_iterator(creatives.begin() + 1),
                                 std::make_move_iterator(creatives.end()));
            done(std::move(first), std::nullopt);
        });
    });
}

const VastMediaFile* VastResolver::BestMediaFile(const std::vector<VastMediaFile>& files, const VastMediaFit& fit) {
    const VastMediaFile* best = nullptr;
    double bestScore = 0;
    // At least 1, so a screen size of 0 does not divide by zero below.
    const double screen = std::max(1.0, static_cast<double>(fit.screenWidth) * fit.screenHeight);
    for (const VastMediaFile& m : files) {
        if (!PlayableVideo(m)) continue;
        // Closest to the screen's size (either way), and never more than the link carries: a
        // file over the measured bandwidth goes last, the least over it first.
        double area = m.width > 0 && m.height > 0 ? static_cast<double>(m.width) * m.height : screen;
        // The logarithm makes half and double the area cost the same. On a 1920x1080 screen a
        // 1280x720 file scores about -0.81 and a 3840x2160 one about -1.39, so the smaller wins. A
        // file without a size counts as screen-sized and scores 0.
        double score = -std::abs(std::log(area / screen));
        // The 100 outweighs the size term, which is about -14.5 even for a 1x1 file on 1920x1080.
        // At 2000 kbps a 5000 kbps file loses 102.5 and a 3000 kbps one 101.5. A bandwidth of 0
        // turns this off.
        if (fit.bandwidthKbps > 0 && m.bitrateKbps > fit.bandwidthKbps)
            score -= 100.0 + static_cast<double>(m.bitrateKbps) / fit.bandwidthKbps;
        if (!best || score > bestScore) best = &m, bestScore = score;
    }
    return best;
}

// Video comes first for the formats other than the banner. A rewarded ad fails without one, while
// the other full-screen formats fall back to a picture. out is reset at the start, so on false it
// has the ad's title and price but no file; vastCode and why are set only then.
bool VastResolver::ChooseCreative(const VastAd& ad, AdFormat format, AdCreative& out, int& vastCode, std::string& why,
                                  const VastMediaFit& fit) {
    out = AdCreative{};
    out.id = ad.id;
    out.title = ad.title;
    out.adSystem = ad.adSystem;
    out.priceCpm = ad.priceCpm;
    out.priceCurrency = ad.priceCurrency;
    if (format != AdFormat::Banner) {
        if (const VastMediaFile* video = BestMediaFile(ad.mediaFiles, fit)) {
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
        // Banner scores: 320x50 gives 0, 728x90 gives -(408 + 160) = -568, 300x250 gives -(20 +
        // 800) = -820, as a wrong height weighs four times a wrong width. On a tie the first
        // picture stays.
        if (!best || score > bestScore) best = &image, bestScore = score;
    }
    if (!best) {
        vastCode = VastError::NO_SUPPORTED_MEDIA;
        why = format == AdFormat::Banner ? "no StaticResource picture for a banner"
                                         : "no MediaFile and no StaticResource picture";
        return false;
    }
    // Clicks come from the picture's own element, not from the Linear, and the duration and skip
    // offset keep AdCreative's defaults.
    out.kind = AdCreative::Kind::Image;
    out.file = best->uri;
    out.width = best->width;
    out.height = best->height;
    out.clickThrough = best->clickThrough;
    out.clickTracking = best->clickTracking;
    return true;
}

}  // namespace kovra
