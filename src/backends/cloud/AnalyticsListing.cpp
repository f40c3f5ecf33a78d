/*
 * Turns stored events into text, one record per event in the order given, without sorting or
 * filtering. Both formats take their time from the same formatter, and both parse the stored
 * parameters again for each event, so a row with unreadable parameters still appears. Nothing is
 * shared between calls.
 */
#include "backends/cloud/AnalyticsListing.h"

#include <cstdio>
#include <ctime>

#include "backends/cloud/OtlpLogs.h"
#include "platform/json.h"

namespace kovra {

std::string UtcTimeText(int64_t unixNs) {
    std::time_t seconds = static_cast<std::time_t>(unixNs / 1000000000);
    int ms = static_cast<int>((unixNs / 1000000) % 1000);
    std::tm parts{};
    // gmtime_r fills our own struct; gmtime would share one static buffer between threads.
    gmtime_r(&seconds, &parts);
    char text[40];
    size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    // Written over strftime's terminator: 1500000000 ns is second 1 and 500 ms, giving
    // 1970-01-01T00:00:01.500Z.
    std::snprintf(text + n, sizeof text - n, ".%03dZ", ms);
    return text;
}

std::string AnalyticsEventLines(const std::vector<StoredEvent>& events) {
    std::string out;
    for (const StoredEvent& e : events) {
        out += UtcTimeText(e.timeUnixNs) + " " + e.name;
        if (JsonResult params = JsonValue::Parse(e.parametersJson); params && params.value->IsObject()) {
            for (const auto& [name, value] : params.value->Members()) out += " " + name + "=" + value.AsString();
        }
        out += e.sent ? " (sent)\n" : " (queued)\n";
    }
    return out;
}

std::string AnalyticsEventJson(const std::vector<StoredEvent>& events) {
    std::string out = "[";
    for (size_t i = 0; i < events.size(); ++i) {
        const StoredEvent& e = events[i];
        out += i ? ",\n " : "\n ";
        out += "{\"time\": ";
        AppendJsonString(out, UtcTimeText(e.timeUnixNs));
        out += ", \"name\": ";
        AppendJsonString(out, e.name);
        // Written back through the JSON tree, never spliced in as stored: a damaged row (or one
        // written by something else) must not break the listing or add fields of its own.
        JsonResult params = JsonValue::Parse(e.parametersJson);
        bool whole = params && params.value->IsObject();
        out += ", \"parameters\": " + (whole ? params.value->Dump() : std::string("{}"));
        // Only text that fails to parse as an object counts as damaged; an empty column just gives
        // {}.
        if (!whole && !e.parametersJson.empty()) out += ", \"damaged\": true";
        out += std::string(", \"state\": ") + (e.sent ? "\"sent\"" : "\"queued\"") + ", \"eventId\": ";
        AppendJsonString(out, e.eventId);
        out += ", \"sessionId\": ";
        AppendJsonString(out, e.sessionId);
        out += "}";
    }
    // No events give [] on one line, since no line was begun inside the brackets.
    out += events.empty() ? "]\n" : "\n]\n";
    return out;
}

}  // namespace kovra
