/*
 * Turns the "adNetwork" JSON object into settings, starting from the defaults and replacing them
 * member by member. Small helpers fetch a number, a text or a named choice; a missing member keeps
 * its default silently, while a bad one logs an error and keeps it too. Members are judged
 * independently, so one mistake does not discard the rest.
 */
#include "backends/ads/AdNetworkSettings.h"

#include "platform/log.h"

namespace kovra {

namespace {

void Bad(const std::string& what) { Log::Error("App settings: adNetwork." + what + "; using the default"); }

// Both bounds are allowed. A number outside them is rejected, not clamped: latencySeconds of 90,
// over the limit of 60, gives the default 0.3.
double Number(const JsonValue& from, const char* key, double value, double min, double max) {
    const JsonValue* v = from.Find(key);
    if (!v) return value;
    if (!v->IsNumber() || v->AsNumber() < min || v->AsNumber() > max) {
        Bad(std::string(key) + " must be a number from " + FormatFloat(static_cast<float>(min)) + " to " +
            FormatFloat(static_cast<float>(max)));
        return value;
    }
    return v->AsNumber();
}

// An empty text counts as given, so it replaces the default.
std::string Text(const JsonValue& from, const char* key, const std::string& value) {
    const JsonValue* v = from.Find(key);
    if (!v) return value;
    if (!v->IsString()) {
        Bad(std::string(key) + " must be a text");
        return value;
    }
    return v->AsString();
}

// Names match exactly, case included. "No_Fill" for loadFailure is logged with the list "none,
// network, no_fill, malformed, media", and the default stays.
template <class E, size_t N>
E Choice(const JsonValue& from, const char* key, E value, const std::pair<const char*, E> (&names)[N]) {
    std::string text = Text(from, key, "");
    // Covers a missing member, an empty text and a non-text, which Text has already logged; a
    // second message would only repeat it.
    if (text.empty()) return value;
    for (const auto& [name, e] : names)
        if (text == name) return e;
    std::string list;
    for (const auto& [name, e] : names) list += std::string(list.empty() ? "" : ", ") + name;
    Bad(std::string(key) + " \"" + text + "\" is not one of " + list);
    return value;
}

}  // namespace

AdNetworkSettings AdNetworkSettings::Read(const JsonValue& n) {
    AdNetworkSettings s;
    // A missing section is normal and logs nothing.
    if (n.IsNull()) return s;
    if (!n.IsObject()) {
        Bad("must be an object");
        return s;
    }
    s.vastUrl = Text(n, "vastUrl", s.vastUrl);
    // rfind with position 0 can only match at the start, so this is a prefix test, and a
    // case-sensitive one. A rejected address is cleared, which leaves the sandbox serving.
    if (!s.vastUrl.empty() && s.vastUrl.rfind("http://", 0) != 0 && s.vastUrl.rfind("https://", 0) != 0) {
        Bad("vastUrl must be an http or https address");
        s.vastUrl.clear();
    }
    s.requestTimeoutSeconds = Number(n, "requestTimeoutSeconds", s.requestTimeoutSeconds, 0.1, 120);
    // The trip through double is exact: the limits here and for the cache lie far below 2^53. A
    // fraction is cut off, so 2048.9 becomes 2048.
    s.maxCreativeBytes =
        static_cast<long long>(Number(n, "maxCreativeBytes", static_cast<double>(s.maxCreativeBytes), 1024, 1e9));
    s.maxCacheBytes = static_cast<long long>(Number(n, "maxCacheBytes", static_cast<double>(s.maxCacheBytes), 0, 1e12));
    s.fillRate = Number(n, "fillRate", s.fillRate, 0, 1);
    s.latencySeconds = Number(n, "latencySeconds", s.latencySeconds, 0, 60);
    static constexpr std::pair<const char*, LoadFailure> FAILURES[] = {{"none", LoadFailure::None},
                                                                       {"network", LoadFailure::Network},
                                                                       {"no_fill", LoadFailure::NoFill},
                                                                       {"malformed", LoadFailure::Malformed},
                                                                       {"media", LoadFailure::Media}};
    s.loadFailure = Choice(n, "loadFailure", s.loadFailure, FAILURES);
    // Has no helper of its own, being the only true-or-false member; 0 or "true" in quotes is
    // refused.
    if (const JsonValue* v = n.Find("showFailure")) {
        if (v->IsBool()) s.showFailure = v->AsBool();
        else Bad("showFailure must be true or false");
    }
    // The upper bound is the largest 32-bit unsigned value; a larger or negative number would make
    // the cast undefined.
    s.seed = static_cast<unsigned>(Number(n, "seed", s.seed, 0, 4294967295.0));
    static constexpr std::pair<const char*, HeadlessOutcome> OUTCOMES[] = {
        {"complete", HeadlessOutcome::Complete},
        {"close_early", HeadlessOutcome::CloseEarly},
        {"fail_to_show", HeadlessOutcome::FailToShow},
        {"wait", HeadlessOutcome::Wait}};
    s.headlessOutcome = Choice(n, "headlessOutcome", s.headlessOutcome, OUTCOMES);
    // Zero is allowed: a headless viewer then counts a picture as viewed on the frame of its
    // impression.
    s.pictureViewSeconds = Number(n, "pictureViewSeconds", s.pictureViewSeconds, 0, 60);
    s.rewardType = Text(n, "rewardType", s.rewardType);
    s.rewardAmount = Number(n, "rewardAmount", s.rewardAmount, 0, 1e9);
    return s;
}

}  // namespace kovra
