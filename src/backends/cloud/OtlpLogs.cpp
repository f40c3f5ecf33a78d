/*
 * Writes JSON by appending to one string, with every text from outside passed through
 * AppendJsonString so that quotes in a name or value cannot break the structure. Parameters travel
 * in two steps: ParametersJson flattens them into one object text, and BuildOtlpLogs parses that
 * text from the stored event and spreads its members into attributes.
 */
#include "backends/cloud/OtlpLogs.h"

#include "platform/json.h"

namespace kovra {

void AppendJsonString(std::string& out, std::string_view text) { JsonValue::AppendQuoted(out, text); }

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

// `first` belongs to the caller's array and carries the comma state from call to call, so each new
// array needs a fresh true.
void Attribute(std::string& out, bool& first, std::string_view key, std::string_view value) {
    if (!first) out += ',';
    first = false;
    out += "{\"key\":";
    AppendJsonString(out, key);
    out += ",\"value\":{\"stringValue\":";
    AppendJsonString(out, value);
    out += "}}";
}

}  // namespace

std::string BuildOtlpLogs(const std::vector<StoredEvent>& events, const std::string& installId,
                          const std::string& serviceName) {
    std::string out;
    // Only a size guess to save regrowth: 500 events reserve 200,256 bytes, and longer ones still
    // fit by growing.
    out.reserve(256 + events.size() * 400);
    out += "{\"resourceLogs\":[{\"resource\":{\"attributes\":[";
    bool first = true;
    Attribute(out, first, "service.name", serviceName);
    Attribute(out, first, "service.instance.id", installId);
    out += "]},\"scopeLogs\":[{\"scope\":{\"name\":\"kovra.analytics\"},\"logRecords\":[";
    for (size_t i = 0; i < events.size(); ++i) {
        const StoredEvent& e = events[i];
        if (i) out += ',';
        // Sent as text because the JSON form of protobuf carries 64-bit integers as strings.
        std::string time = std::to_string(e.timeUnixNs);
        out += "{\"timeUnixNano\":\"" + time + "\",\"observedTimeUnixNano\":\"" + time +
               "\",\"severityNumber\":9,\"severityText\":\"INFO\",\"body\":{\"stringValue\":";
        AppendJsonString(out, e.name);
        out += "},\"attributes\":[";
        bool firstAttr = true;
        Attribute(out, firstAttr, "event.name", e.name);
        Attribute(out, firstAttr, "event.id", e.eventId);
        Attribute(out, firstAttr, "session.id", e.sessionId);
        Attribute(out, firstAttr, "install.id", installId);
        Attribute(out, firstAttr, "app.version", e.appVersion);
        // Parameters that do not parse as an object are left out, and the event still goes. The
        // prefix keeps a parameter called "name" apart from the fixed "event.name".
        if (JsonResult params = JsonValue::Parse(e.parametersJson); params && params.value->IsObject()) {
            for (const auto& [name, value] : params.value->Members())
                Attribute(out, firstAttr, "event.param." + name, value.AsString());
        }
        out += "]}";
    }
    out += "]}]}]}";
    return out;
}

}  // namespace kovra
