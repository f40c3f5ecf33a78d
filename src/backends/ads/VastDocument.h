// A VAST document read into plain records: its Ads, inline or wrapper, with their tracking
// addresses, media files and static images, the pod order and the wrapper attributes. Pure
// functions over text; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra {

// VAST error codes used by the client ([ERRORCODE] of the Error addresses).
namespace VastError {
constexpr int XML_PARSE = 100;
constexpr int VERSION = 102;
constexpr int WRAPPER = 300;
constexpr int WRAPPER_TIMEOUT = 301;
constexpr int WRAPPER_LIMIT = 302;
constexpr int NO_ADS_AFTER_WRAPPER = 303;
constexpr int MEDIA_NOT_FOUND = 401;
constexpr int NO_SUPPORTED_MEDIA = 403;
constexpr int MEDIA_DISPLAY = 405;
constexpr int INTERACTIVE_SKIPPED = 409;
constexpr int UNDEFINED = 900;
}  // namespace VastError

// Addresses, media files and pictures kept per list of one document: the first ones, in order.
constexpr size_t VAST_MAX_LIST = 64;
// The highest Pricing taken, in currency units per thousand impressions; anything else is no price.
constexpr double VAST_MAX_PRICE_CPM = 1e6;

struct VastMediaFile {
    std::string uri;
    std::string type;          // MIME type, "video/mp4"
    std::string delivery;      // "progressive" or "streaming"
    std::string apiFramework;  // "VPAID": an interactive file, not played here
    int width = 0;
    int height = 0;
    int bitrateKbps = 0;  // bitrate, or the middle of minBitrate..maxBitrate; 0 when not given
};

// A StaticResource picture, from a NonLinear or a Companion creative.
struct VastImage {
    std::string uri;
    std::string creativeType;  // "image/png"
    int width = 0;
    int height = 0;
    std::string clickThrough;
    std::vector<std::string> clickTracking;
};

struct VastAd {
    bool isWrapper = false;
    std::string adTagUri;  // wrapper: where the next document is
    int sequence = 0;      // place in the pod, from 1; 0: a stand-alone ad
    // Wrapper attributes: whether the next document may hold wrappers, pods, and whether another
    // ad of this document is tried when the wrapped one brings none.
    bool followAdditionalWrappers = true;
    bool allowMultipleAds = false;
    bool fallbackOnNoAd = false;
    bool interactiveFile = false;  // an InteractiveCreativeFile or VPAID file that is not played
    std::string id;
    std::string adSystem;
    std::string title;
    std::vector<std::string> impressions;
    std::vector<std::string> errors;                            // may hold the [ERRORCODE] macro
    std::vector<std::pair<std::string, std::string>> tracking;  // event name, address, in document order
    std::vector<std::string> clickTracking;
    std::string clickThrough;
    double durationSeconds = 0;                            // the Linear's Duration, 0 when none
    double skipOffsetSeconds = -1;                         // the Linear's skipoffset; -1: not skippable
    std::vector<std::pair<double, std::string>> progress;  // "progress" tracking: offset in seconds, address
    std::vector<VastMediaFile> mediaFiles;
    std::vector<VastImage> images;
    double priceCpm = 0;  // Pricing, in currency units per thousand impressions
    std::string priceCurrency;
};

struct VastParseResult {
    enum class Kind { Ad, Empty, Malformed, UnsupportedVersion };
    Kind kind = Kind::Malformed;
    VastAd ad;                            // the first Ad (Kind::Ad), the root's Error addresses first;
                                          // Empty, UnsupportedVersion: only the Error addresses
    std::vector<VastAd> ads;              // Kind::Ad: every Ad in document order, each with its own
    std::vector<std::string> rootErrors;  // the root's Error addresses (a no-ad answer's report)
    std::string error;                    // Malformed, UnsupportedVersion: what is wrong
};

VastParseResult ParseVast(std::string_view xml);

// The order ads are tried in: the pod by sequence, then the stand-alone ads as fallbacks. Without
// pods allowed (a wrapper's allowMultipleAds="false") only the first stand-alone ad.
std::vector<const VastAd*> VastPlayOrder(const std::vector<VastAd>& ads, bool podsAllowed);

// "HH:MM:SS" or "HH:MM:SS.mmm"; negative when the text is not a duration.
double ParseVastDuration(std::string_view text);
// An offset into a linear creative ("HH:MM:SS[.mmm]" or "N%" of `durationSeconds`) in seconds;
// negative when the text is neither (or a percentage without a duration).
double ParseVastOffset(std::string_view text, double durationSeconds);

}  // namespace kovra
