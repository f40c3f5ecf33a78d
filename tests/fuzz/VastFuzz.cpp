// VAST documents from an ad server: reading never crashes; a document is an ad, empty, or
// malformed with a reason; a wrapper names where to go next; a chosen creative is one the
// format can show (a progressive MP4 for a rewarded video, a picture for a banner).
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "backends/ads/VastDocument.h"
#include "backends/ads/VastMacros.h"
#include "backends/ads/VastResolver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovra::VastParseResult r = kovra::ParseVast(text);
    if (r.kind == kovra::VastParseResult::Kind::Malformed) {
        FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    if (r.kind == kovra::VastParseResult::Kind::Empty || r.kind == kovra::VastParseResult::Kind::UnsupportedVersion)
        return 0;
    FUZZ_CHECK(!r.ads.empty() && kovra::VastPlayOrder(r.ads, true).size() <= r.ads.size());
    if (r.ad.isWrapper) FUZZ_CHECK(!r.ad.adTagUri.empty());
    FUZZ_CHECK(r.ad.durationSeconds >= 0);
    using kovra::AdFormat;
    for (AdFormat format : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) {
        kovra::AdCreative creative;
        int code = 0;
        std::string why;
        if (kovra::VastResolver::ChooseCreative(r.ad, format, creative, code, why)) {
            FUZZ_CHECK(!creative.file.empty());
            if (format == AdFormat::Rewarded) FUZZ_CHECK(creative.kind == kovra::AdCreative::Kind::Video);
            if (format == AdFormat::Banner) FUZZ_CHECK(creative.kind == kovra::AdCreative::Kind::Image);
        } else {
            FUZZ_CHECK(code != 0 && !why.empty());
        }
    }
    for (const std::string& e : r.ad.errors) kovra::ExpandVastMacros(e, kovra::VastMacroValues{});
    return 0;
}
