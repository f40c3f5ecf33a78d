/*
 * Writes analytics events as an OTLP JSON logs body by appending to one string. BuildOtlpLogs
 * groups neighbouring events of the same app version under one resource, opened by OpenResource
 * and closed by the loop or the tail. Attribute writes the key/value pairs, and event parameters
 * also pass through AppendAnyValue, which picks their JSON type. The brackets are balanced by hand
 * across these functions, so a change to one opening text needs the matching closing text changed
 * too.
 */
#include "backends/cloud/OtlpLogs.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/json.h"

namespace kovra {

void AppendJsonString(std::string& out, std::string_view text) { JsonValue::AppendQuoted(out, text); }

// Values are written as JSON strings even when they look like numbers; their type is chosen later,
// in AppendAnyValue. An empty list gives "{}", and duplicate names are all written.
std::string ParametersJson(const std::vector<CloudParameter>& parameters) {
    std::string out = "{";
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, parameters[i].name);
        out += ':';
        AppendJsonString(out, parameters[i].value);
    }
    out += '}';
    return out;
}

namespace {

// A whole number written the one way it prints ("7", "-12"; not "007", "+7" or "7.0").
bool IsCanonicalInteger(std::string_view text) {
    int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Rejects empty text, trailing characters and numbers outside int64.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    char back[24];
    auto printed = std::to_chars(back, back + sizeof back, n);
    // Printing back catches what from_chars tolerates: "007" parses as 7 and prints "7", and "-0"
    // prints "0", so both stay text.
    return std::string_view(back, static_cast<size_t>(printed.ptr - back)) == text;
}

// A finite decimal that prints back as the same text ("1.5", "-0.25"; not "1.50" or "1e3").
bool IsCanonicalDouble(std::string_view text) {
    // Without this, a whole number too large for int64 could pass as a double and lose digits in
    // the collector.
    if (text.find('.') == std::string_view::npos) return false;
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return false;
    char back[32];
    auto printed = std::to_chars(back, back + sizeof back, d, std::chars_format::fixed);
    // The shortest fixed form drops trailing zeros, so "2.0" prints as "2" and is sent as a
    // string, while "0.1" matches and is typed.
    return std::string_view(back, static_cast<size_t>(printed.ptr - back)) == text;
}

// An OTLP AnyValue: parameters arrive as text, and the ones that are plainly a number or a
// boolean go typed, so that a collector can sum and compare them (64-bit integers as decimal
// strings, as the JSON mapping of the protocol writes them).
void AppendAnyValue(std::string& out, std::string_view value) {
    if (value == "true" || value == "false") {
        out += "{\"boolValue\":";
        out += value;
        out += '}';
    } else if (IsCanonicalInteger(value)) {
        out += "{\"intValue\":\"";
        out += value;
        out += "\"}";
    } else if (IsCanonicalDouble(value)) {
        out += "{\"doubleValue\":";
        // The text can go in unquoted because a canonical decimal is also a valid JSON number;
        // ".5" would not be, but it prints as "0.5" and was turned away.
        out += value;
        out += '}';
    } else {
        out += "{\"stringValue\":";
        AppendJsonString(out, value);
        out += '}';
    }
}

// `first` belongs to the caller, one per attribute list, and places the commas. With `typed` false
// the value stays a string, so an app version "1.5" is not sent as a number.
void Attribute(std::string& out, bool& first, std::string_view key, std::string_view value, bool typed = false) {
    if (!first) out += ',';
    first = false;
    out += "{\"key\":";
    AppendJsonString(out, key);
    out += ",\"value\":";
    if (typed) {
        AppendAnyValue(out, value);
    } else {
        out += "{\"stringValue\":";
        AppendJsonString(out, value);
        out += '}';
    }
    out += '}';
}

// Leaves the logRecords array open for the caller, which must close it with "]}]}": records, scope
// entry, scope list, resource entry.
void OpenResource(std::string& out, const std::string& serviceName, const std::string& version,
                  const std::string& installId) {
    out += "{\"resource\":{\"attributes\":[";
    bool first = true;
    Attribute(out, first, "service.name", serviceName);
    Attribute(out, first, "service.version", version);
    Attribute(out, first, "service.instance.id", installId);
    out += "]},\"scopeLogs\":[{\"scope\":{\"name\":\"kovra.analytics\"},\"logRecords\":[";
}

}  // namespace

std::string BuildOtlpLogs(const std::vector<StoredEvent>& events, const std::string& installId,
                          const std::string& serviceName) {
    std::string out;
    // Only an estimate to limit reallocation: 500 events reserve 200,256 bytes, and a longer body
    // still grows as needed.
    out.reserve(256 + events.size() * 400);
    out += "{\"resourceLogs\":[";
    // One resource per app version: events queued before an update keep the version they had.
    for (size_t i = 0; i < events.size(); ++i) {
        const StoredEvent& e = events[i];
        // Compares with the previous event only, which keeps the events in order: versions A, A,
        // B, A give three resources.
        bool newResource = i == 0 || e.appVersion != events[i - 1].appVersion;
        if (newResource) {
            if (i) out += "]}]},";
            OpenResource(out, serviceName, e.appVersion, installId);
        } else {
            out += ',';
        }
        std::string time = std::to_string(e.timeUnixNs);
        out += "{\"timeUnixNano\":\"" + time + "\",\"observedTimeUnixNano\":\"" + time +
               "\",\"severityNumber\":9,\"severityText\":\"INFO\",\"eventName\":";
        AppendJsonString(out, e.name);
        out += ",\"body\":{\"stringValue\":";
        AppendJsonString(out, e.name);
        out += "},\"attributes\":[";
        bool firstAttr = true;
        Attribute(out, firstAttr, "event.name", e.name);
        Attribute(out, firstAttr, "event.id", e.eventId);
        Attribute(out, firstAttr, "session.id", e.sessionId);
        Attribute(out, firstAttr, "install.id", installId);
        Attribute(out, firstAttr, "app.version", e.appVersion);
        // If the stored text does not parse to an object, the event still goes out, without its
        // parameters.
        if (JsonResult params = JsonValue::Parse(e.parametersJson); params && params.value->IsObject()) {
            // A stored {"level":"7"} becomes the attribute event.param.level with intValue "7";
            // the prefix keeps parameter names apart from the fixed attributes above.
            for (const auto& [name, value] : params.value->Members())
                Attribute(out, firstAttr, "event.param." + name, value.AsString(), true);
        }
        out += "]}";
    }
    // With no events no resource was opened, so there is nothing to close and the body is
    // {"resourceLogs":[]}.
    if (!events.empty()) out += "]}]}";
    out += "]}";
    return out;
}

}  // namespace kovra
