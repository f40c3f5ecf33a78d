/*
 * Turns VAST text into plain records with one walk over a pugixml tree. ParseVast checks the root
 * and the version, then has ReadAd fill a VastAd for each Ad, going on to its creatives and
 * verifications. pugixml answers a missing element with a null node whose children and text are
 * empty, so the readers chain child() calls without checking each step. Nothing is shared between
 * calls; VastPlayOrder works on the finished records and returns pointers into them.
 */
#include "backends/ads/VastDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <pugixml.hpp>

namespace kovra {

namespace {

// Addresses come in CDATA or plain text, often with white space around them.
std::string Trimmed(const pugi::xml_node& node) {
    std::string text = node.text().get();
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// Addresses past VAST_MAX_LIST are dropped without an error, so a huge document cannot grow a list
// without bound. An empty element takes no place in the list.
void AddIfSet(std::vector<std::string>& list, const pugi::xml_node& node) {
    if (list.size() >= VAST_MAX_LIST) return;
    std::string uri = Trimmed(node);
    if (!uri.empty()) list.push_back(std::move(uri));
}

// Appends, so the Linear, the NonLinearAds and the Verification elements of one ad add to the same
// two lists. Without a duration a percentage offset cannot be placed: "25%" is 7.5 at 30 seconds
// but -1 at 0, and that progress address is left out.
void ReadTracking(VastAd& ad, const pugi::xml_node& parent, double durationSeconds = 0) {
    for (pugi::xml_node t : parent.child("TrackingEvents").children("Tracking")) {
        // A full tracking list ends the loop, so progress events further down are not read either.
        if (ad.tracking.size() >= VAST_MAX_LIST) break;
        std::string uri = Trimmed(t);
        if (uri.empty()) continue;
        std::string event = t.attribute("event").value();
        if (event == "progress") {
            double offset = ParseVastOffset(t.attribute("offset").value(), durationSeconds);
            if (offset >= 0 && ad.progress.size() < VAST_MAX_LIST) ad.progress.emplace_back(offset, std::move(uri));
            continue;
        }
        ad.tracking.emplace_back(std::move(event), std::move(uri));
    }
}

// Verification scripts are not run here: their verificationNotExecuted addresses are kept to say
// so (VAST 4.1 puts them in the ad, 4.0 in an AdVerifications extension).
void ReadVerifications(VastAd& ad, const pugi::xml_node& body) {
    auto read = [&ad](const pugi::xml_node& verifications) {
        for (pugi::xml_node v : verifications.children("Verification")) ReadTracking(ad, v);
    };
    read(body.child("AdVerifications"));
    for (pugi::xml_node e : body.child("Extensions").children("Extension"))
        if (std::string_view(e.attribute("type").value()) == "AdVerifications") read(e.child("AdVerifications"));
}

void ReadLinear(VastAd& ad, const pugi::xml_node& linear) {
    // Duration has to be read first: the skip offset and the progress offsets below may be
    // percentages of it. With 00:00:30, skipoffset="50%" becomes 15; with no duration known it
    // becomes -1, not skippable.
    if (pugi::xml_node d = linear.child("Duration")) {
        double seconds = ParseVastDuration(Trimmed(d));
        if (seconds > 0) ad.durationSeconds = seconds;
    }
    if (pugi::xml_attribute skip = linear.attribute("skipoffset"))
        ad.skipOffsetSeconds = ParseVastOffset(skip.value(), ad.durationSeconds);
    ReadTracking(ad, linear, ad.durationSeconds);
    pugi::xml_node clicks = linear.child("VideoClicks");
    if (std::string through = Trimmed(clicks.child("ClickThrough")); !through.empty()) ad.clickThrough = through;
    for (pugi::xml_node c : clicks.children("ClickTracking")) AddIfSet(ad.clickTracking, c);
    if (linear.child("MediaFiles").child("InteractiveCreativeFile")) ad.interactiveFile = true;
    for (pugi::xml_node m : linear.child("MediaFiles").children("MediaFile")) {
        if (ad.mediaFiles.size() >= VAST_MAX_LIST) break;
        VastMediaFile file;
        file.uri = Trimmed(m);
        file.type = m.attribute("type").value();
        file.delivery = m.attribute("delivery").value();
        file.width = m.attribute("width").as_int();
        file.height = m.attribute("height").as_int();
        file.apiFramework = m.attribute("apiFramework").value();
        file.bitrateKbps = m.attribute("bitrate").as_int();
        // A missing or unreadable bitrate reads as 0 and falls back to the range: 500 and 1500
        // give 1000. With no range either it stays 0.
        if (file.bitrateKbps <= 0)
            file.bitrateKbps = (m.attribute("minBitrate").as_int() + m.attribute("maxBitrate").as_int()) / 2;
        if (file.bitrateKbps < 0) file.bitrateKbps = 0;
        if (!file.uri.empty()) ad.mediaFiles.push_back(std::move(file));
    }
}

// Shared by NonLinear and Companion, which differ in the names of their click elements. The size
// is taken from the creative's own node, the address and type from its first StaticResource;
// without a resource or an address nothing is added.
void ReadImage(VastAd& ad, const pugi::xml_node& node, const char* clickThroughName, const char* clickTrackingName) {
    pugi::xml_node resource = node.child("StaticResource");
    if (!resource || ad.images.size() >= VAST_MAX_LIST) return;
    VastImage image;
    image.uri = Trimmed(resource);
    image.creativeType = resource.attribute("creativeType").value();
    image.width = node.attribute("width").as_int();
    image.height = node.attribute("height").as_int();
    image.clickThrough = Trimmed(node.child(clickThroughName));
    for (pugi::xml_node c : node.children(clickTrackingName)) AddIfSet(image.clickTracking, c);
    if (!image.uri.empty()) ad.images.push_back(std::move(image));
}

void ReadCreatives(VastAd& ad, const pugi::xml_node& creatives) {
    for (pugi::xml_node creative : creatives.children("Creative")) {
        // What the Creative elements hold is merged into the one VastAd: lists grow, while single
        // values such as the duration are overwritten by a later Linear that has them.
        if (pugi::xml_node linear = creative.child("Linear")) ReadLinear(ad, linear);
        if (pugi::xml_node nonLinearAds = creative.child("NonLinearAds")) {
            ReadTracking(ad, nonLinearAds);
            for (pugi::xml_node n : nonLinearAds.children("NonLinear"))
                ReadImage(ad, n, "NonLinearClickThrough", "NonLinearClickTracking");
        }
        for (pugi::xml_node c : creative.child("CompanionAds").children("Companion"))
            ReadImage(ad, c, "CompanionClickThrough", "CompanionClickTracking");
    }
}

}  // namespace

double ParseVastDuration(std::string_view text) {
    int h = 0, m = 0;
    double s = 0;
    std::string copy(text);
    // Catches a character after the seconds: "00:00:30x" converts four items instead of three and
    // is refused.
    char tail = 0;
    // HH of at most two digits: longer hours are no advert's, and would overflow the countdown.
    if (std::sscanf(copy.c_str(), "%2d:%2d:%lf%c", &h, &m, &s, &tail) != 3) return -1;
    // Minutes and seconds must fit a clock, so "00:00:90" is refused rather than read as 90
    // seconds; "00:01:30.5" gives 90.5.
    if (h < 0 || m < 0 || m > 59 || s < 0 || s >= 60) return -1;
    return h * 3600.0 + m * 60.0 + s;
}

double ParseVastOffset(std::string_view text, double durationSeconds) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    if (!text.empty() && text.back() == '%') {
        std::string number(text.substr(0, text.size() - 1));
        char* end = nullptr;
        double percent = std::strtod(number.c_str(), &end);
        // strtod also takes words such as "inf" and stops at the first character it cannot use,
        // hence the finite check and the test that end reached the terminator. A lone "%" leaves
        // an empty number and is refused too.
        if (number.empty() || *end || !std::isfinite(percent) || percent < 0 || percent > 100 || durationSeconds <= 0)
            return -1;
        return durationSeconds * percent / 100.0;
    }
    return ParseVastDuration(text);
}

namespace {

// The fallback stands in only for a missing attribute. A present one is true just for "true" or
// "1", so "yes" gives false even where the fallback is true.
bool Flag(const pugi::xml_node& node, const char* name, bool fallback) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    std::string_view v = a.value();
    return v == "true" || v == "1";
}

// One Ad element, inline or wrapper; false with the reason when it is neither.
bool ReadAd(const pugi::xml_node& adNode, VastAd& ad, std::string& error) {
    pugi::xml_node body = adNode.child("InLine");
    if (!body) {
        body = adNode.child("Wrapper");
        if (!body) {
            error = "the Ad has neither InLine nor Wrapper";
            return false;
        }
        ad.isWrapper = true;
        ad.adTagUri = Trimmed(body.child("VASTAdTagURI"));
        if (ad.adTagUri.empty()) {
            error = "the Wrapper has no VASTAdTagURI";
            return false;
        }
        ad.followAdditionalWrappers = Flag(body, "followAdditionalWrappers", true);
        ad.allowMultipleAds = Flag(body, "allowMultipleAds", false);
        ad.fallbackOnNoAd = Flag(body, "fallbackOnNoAd", false);
    }
    ad.id = adNode.attribute("id").value();
    // A missing, unreadable or negative sequence becomes 0, which VastPlayOrder treats as a
    // stand-alone ad.
    ad.sequence = std::max(0, adNode.attribute("sequence").as_int());
    ad.adSystem = Trimmed(body.child("AdSystem"));
    ad.title = Trimmed(body.child("AdTitle"));
    for (pugi::xml_node i : body.children("Impression")) AddIfSet(ad.impressions, i);
    for (pugi::xml_node e : body.children("Error")) AddIfSet(ad.errors, e);
    if (pugi::xml_node pricing = body.child("Pricing")) {
        // Only a price an advert can have: NaN, infinities or huge values would overflow the
        // paid value in micro-units, and a negative one is no price.
        double cpm = std::strtod(Trimmed(pricing).c_str(), nullptr);
        ad.priceCpm = std::isfinite(cpm) && cpm > 0 && cpm <= VAST_MAX_PRICE_CPM ? cpm : 0;
        ad.priceCurrency = pricing.attribute("currency").value();
    }
    ReadCreatives(ad, body.child("Creatives"));
    ReadVerifications(ad, body);
    return true;
}

// VAST 2, 3 and 4 are read; a document without a version is taken as one of them.
bool SupportedVersion(const pugi::xml_node& vast) {
    pugi::xml_attribute version = vast.attribute("version");
    if (!version) return true;
    // atoi stops at the dot, so "4.2" counts as 4. Text without a leading number gives 0 and is
    // refused.
    int major = std::atoi(version.value());
    return major >= 2 && major <= 4;
}

}  // namespace

VastParseResult ParseVast(std::string_view xml) {
    VastParseResult result;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    // kind starts as Malformed, so this return and the others that leave it alone report that,
    // with error saying why.
    if (!parsed) {
        result.error =
            std::string("XML error at offset ") + std::to_string(parsed.offset) + ": " + parsed.description();
        return result;
    }
    pugi::xml_node vast = doc.child("VAST");
    if (!vast) {
        result.error = "the document's root element is not VAST";
        return result;
    }
    // An empty response may still carry Error addresses at the root, to report the no-fill.
    for (pugi::xml_node e : vast.children("Error")) AddIfSet(result.rootErrors, e);
    // Set before the version and the emptiness are known, since those results hand the root's
    // addresses on through ad.errors.
    result.ad.errors = result.rootErrors;
    if (!SupportedVersion(vast)) {
        result.kind = VastParseResult::Kind::UnsupportedVersion;
        result.error = std::string("VAST version ") + vast.attribute("version").value() + " is not supported";
        // Its Error addresses are still taken, to report the version.
        for (pugi::xml_node adNode : vast.children("Ad"))
            for (pugi::xml_node body : {adNode.child("InLine"), adNode.child("Wrapper")})
                for (pugi::xml_node e : body.children("Error")) AddIfSet(result.ad.errors, e);
        return result;
    }
    for (pugi::xml_node adNode : vast.children("Ad")) {
        if (result.ads.size() >= VAST_MAX_LIST) break;
        VastAd ad;
        // One unreadable Ad rejects the whole document: the ads already read are dropped and kind
        // stays Malformed, with ReadAd's reason in error.
        if (!ReadAd(adNode, ad, result.error)) {
            result.ads.clear();
            return result;
        }
        result.ads.push_back(std::move(ad));
    }
    if (result.ads.empty()) {
        result.kind = VastParseResult::Kind::Empty;
        return result;
    }
    // The first Ad as it was read, with the root's Error addresses before its own.
    std::vector<std::string> errors = result.rootErrors;
    // Both lists are capped on their own, so the joined one can hold up to twice VAST_MAX_LIST.
    // The entry in ads keeps just its own addresses.
    errors.insert(errors.end(), result.ads.front().errors.begin(), result.ads.front().errors.end());
    result.ad = result.ads.front();
    result.ad.errors = std::move(errors);
    result.kind = VastParseResult::Kind::Ad;
    return result;
}

// The pointers lead into ads, so that vector must outlive the result and not be changed meanwhile.
// Sequences 2, 0, 1 come out as 1, 2, 0; ads with the same sequence keep their document order.
std::vector<const VastAd*> VastPlayOrder(const std::vector<VastAd>& ads, bool podsAllowed) {
    std::vector<const VastAd*> pod, alone;
    for (const VastAd& ad : ads) (ad.sequence > 0 ? pod : alone).push_back(&ad);
    std::stable_sort(pod.begin(), pod.end(),
                     [](const VastAd* a, const VastAd* b) { return a->sequence < b->sequence; });
    // A document with nothing but a pod gives an empty list here.
    if (!podsAllowed) {
        std::vector<const VastAd*> first;
        if (!alone.empty()) first.push_back(alone.front());
        return first;
    }
    pod.insert(pod.end(), alone.begin(), alone.end());
    return pod;
}

}  // namespace kovra
