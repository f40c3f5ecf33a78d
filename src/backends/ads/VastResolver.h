// Turns one ad request into a creative: fetches the unit's VAST document, tries its ads in play
// order (a pod by sequence, stand-alone ads as fallbacks), follows Wrapper chains (at most
// MAX_WRAPPERS, a loop is detected; followAdditionalWrappers, allowMultipleAds and fallbackOnNoAd
// honoured), gathers the tracking addresses of every document, picks the creative the format can
// show that fits the screen and the link, and fetches its file. Failures fire the gathered Error
// addresses with their VAST code and end in a load error. Runs on the network's thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backends/ads/AdCreative.h"
#include "backends/ads/AdNetworkCore.h"
#include "backends/ads/VastDocument.h"
#include "platform/ads_sdk.h"

namespace kovra {

class VastResolver {
public:
    static constexpr int MAX_WRAPPERS = 5;
    using Done = std::function<void(std::optional<AdCreative> creative, std::optional<AdError> error)>;

    // Starts the request; `done` runs once, on the network's thread, unless the network stops
    // first. The request keeps the core alive while an answer is outstanding.
    static void Resolve(std::shared_ptr<AdNetworkCore> core, AdFormat format, const std::string& unitId, Done done);

    // The creative the format shows from an inline ad: a progressive MP4 for video (rewarded
    // needs one; interstitial and app-open take a picture when there is none), the picture
    // closest to 320x50 for banners. False with the VAST code and the reason when none fits.
    static bool ChooseCreative(const VastAd& ad, AdFormat format, AdCreative& out, int& vastCode, std::string& why,
                               const VastMediaFit& fit = {});
    // The playable MediaFile that fits the screen and the link best; nullptr when none plays.
    static const VastMediaFile* BestMediaFile(const std::vector<VastMediaFile>& files, const VastMediaFit& fit);
};

}  // namespace kovra
