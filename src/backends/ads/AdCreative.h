// What a resolved advert is made of: the creative file on this machine, where a click goes, and
// every tracking address gathered along the wrapper chain. Plain data; any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kovra {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
const char* AdFormatName(AdFormat format);  // "banner", "interstitial", "rewarded", "app_open"

struct AdCreative {
    enum class Kind { Video, Image };
    Kind kind = Kind::Image;
    std::string file;      // local path of the picture or the video
    std::string assetUri;  // where the file was fetched from ([ASSETURI])
    std::string clickThrough;
    double durationSeconds = 0;     // video length from the document; 0 for pictures
    double skipOffsetSeconds = -1;  // video: the close button shows from here; -1: only at the end
    std::vector<std::pair<double, std::string>> progress;  // offset in seconds, address
    int width = 0;
    int height = 0;
    std::string id;
    std::string title;
    std::string adSystem;
    std::vector<std::string> impressions;
    std::vector<std::string> errors;
    std::vector<std::string> clickTracking;
    std::vector<std::pair<std::string, std::string>> tracking;  // event name, address
    double priceCpm = 0;
    std::string priceCurrency;
    std::vector<AdCreative> podNext;  // the rest of an ad pod, shown after this one in order
};

// What the MediaFile choice fits: the screen in pixels and the link's measured speed (0: unknown).
struct VastMediaFit {
    int screenWidth = 1280;
    int screenHeight = 720;
    int bandwidthKbps = 0;
};

}  // namespace kovra
