#include "backends/ads/VastDocument.h"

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

void AddIfSet(std::vector<std::string>& list, const pugi::xml_node& node) {
    if (list.size() >= VAST_MAX_LIST) return;
    std::string uri = Trimmed(node);
    if (!uri.empty()) list.push_back(std::move(uri));
}

void ReadTracking(VastAd& ad, const pugi::xml_node& parent, double durationSeconds = 0) {
    for (pugi::xml_node t : parent.child("TrackingEvents").children("Tracking")) {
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
    for (pugi::xml_node m : linear.child("MediaFiles").children("MediaFile")) {
        if (ad.mediaFiles.size() >= VAST_MAX_LIST) break;
        VastMediaFile file;
        file.uri = Trimmed(m);
        file.type = m.attribute("type").value();
        file.delivery = m.attribute("delivery").value();
        file.width = m.attribute("width").as_int();
        file.height = m.attribute("height").as_int();
        if (!file.uri.empty()) ad.mediaFiles.push_back(std::move(file));
    }
}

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
    char tail = 0;
    // HH of at most two digits: longer hours are no advert's, and would overflow the countdown.
    if (std::sscanf(copy.c_str(), "%2d:%2d:%lf%c", &h, &m, &s, &tail) != 3) return -1;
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
        if (number.empty() || *end || !std::isfinite(percent) || percent < 0 || percent > 100 || durationSeconds <= 0)
            return -1;
        return durationSeconds * percent / 100.0;
    }
    return ParseVastDuration(text);
}

VastParseResult ParseVast(std::string_view xml) {
    VastParseResult result;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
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
    pugi::xml_node adNode = vast.child("Ad");
    VastAd& ad = result.ad;
    // An empty response may still carry Error addresses at the root, to report the no-fill.
    for (pugi::xml_node e : vast.children("Error")) AddIfSet(ad.errors, e);
    if (!adNode) {
        result.kind = VastParseResult::Kind::Empty;
        return result;
    }
    pugi::xml_node body = adNode.child("InLine");
    if (!body) {
        body = adNode.child("Wrapper");
        if (!body) {
            result.error = "the Ad has neither InLine nor Wrapper";
            return result;
        }
        ad.isWrapper = true;
        ad.adTagUri = Trimmed(body.child("VASTAdTagURI"));
        if (ad.adTagUri.empty()) {
            result.error = "the Wrapper has no VASTAdTagURI";
            return result;
        }
    }
    ad.id = adNode.attribute("id").value();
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
    result.kind = VastParseResult::Kind::Ad;
    return result;
}

}  // namespace kovra
