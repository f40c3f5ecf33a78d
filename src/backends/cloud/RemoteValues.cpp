/*
 * Turns remote configuration text into a flat key-to-text map, keeps the activated set as a JSON
 * file and looks values up. ParseRemoteValues handles a JSON object of values, while
 * LoadRemoteValues and SaveRemoteValues share a file layout of their own with `fetchTimeMs`,
 * `etag` and `values`. In memory a snapshot moves from fetched to activated, and Get asks the
 * activated values before the defaults.
 */
#include "backends/cloud/RemoteValues.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/services/AtomicFile.h"
#include "platform/json.h"
#include "platform/log.h"

namespace kovra {

namespace {

// An empty file gives true and an empty text: inserting nothing sets the fail bit on `s`, not the
// bad bit on `in`. The caller's JSON check then has to judge that text.
bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

const char* KindName(const JsonValue& v) {
    switch (v.GetType()) {
        case JsonValue::Type::Null: return "null";
        case JsonValue::Type::Array: return "an array";
        case JsonValue::Type::Object: return "an object";
        default: return "a value";
    }
}

}  // namespace

// Adds to `out` without clearing it, so keys already there are overwritten or kept. From
// {"a":1,"b":true,"c":null} come a = "1" and b = "true", while c is logged and skipped; the result
// is still true.
bool ParseRemoteValues(std::string_view text, const std::string& source, RemoteValueMap& out, std::string& error) {
    JsonResult parsed = JsonValue::Parse(text);
    if (!parsed) {
        error = source + " is not JSON (" + parsed.error + ")";
        return false;
    }
    if (!parsed.value->IsObject()) {
        error = source + " is not a JSON object of key to text";
        return false;
    }
    for (const auto& [key, value] : parsed.value->Members()) {
        if (value.IsString()) {
            out[key] = value.AsString();
        } else if (value.IsNumber() || value.IsBool()) {
            out[key] = value.Dump();
        } else {
            Log::Error("Remote config: " + source + " member \"" + key + "\" is " + KindName(value) +
                       ", not a text, number or boolean; skipped");
        }
    }
    return true;
}

RemoteValuesSnapshot LoadRemoteValues(const std::string& path) {
    RemoteValuesSnapshot snapshot;
    std::string text;
    std::error_code ec;
    // With an error code this does not throw, and a path that cannot be examined counts as
    // missing: an empty snapshot, no error line and nothing renamed.
    if (!std::filesystem::exists(path, ec)) return snapshot;
    std::string problem;
    if (!ReadWholeFile(path, text)) {
        problem = "cannot be read";
    } else if (JsonResult parsed = JsonValue::Parse(text);
               !parsed || !parsed.value->IsObject() || !(*parsed.value)["values"].IsObject()) {
        // Also the message for valid JSON whose top level is not an object.
        problem = parsed ? "has no \"values\" object" : "is not JSON (" + parsed.error + ")";
    } else {
        const JsonValue& json = *parsed.value;
        for (const auto& [key, value] : json["values"].Members()) {
            // SaveRemoteValues writes each value as text, so a member of another kind is dropped
            // here without a message.
            if (value.IsString()) snapshot.values[key] = value.AsString();
        }
        snapshot.fetchTimeMs = json["fetchTimeMs"].AsInt64(0);
        snapshot.etag = json.GetString("etag");
        return snapshot;
    }
    int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string aside = path + ".damaged-" + std::to_string(now);
    // A failed rename does not throw; it is added to the error line below, and the start goes on
    // with no kept values either way.
    std::filesystem::rename(path, aside, ec);
    Log::Error("Remote config: the kept values " + path + " " + problem + "; set aside as " + aside +
               (ec ? " (failed: " + ec.message() + ")" : "") + ", starting without them");
    return {};
}

// The member names must match those LoadRemoteValues reads. Without the `values` object the next
// start would set the file aside as damaged.
bool SaveRemoteValues(const std::string& path, const RemoteValuesSnapshot& snapshot) {
    JsonValue values = JsonValue::MakeObject();
    for (const auto& [key, value] : snapshot.values) values.Set(key, value);
    JsonValue json = JsonValue::MakeObject();
    json.Set("fetchTimeMs", snapshot.fetchTimeMs);
    json.Set("etag", snapshot.etag);
    json.Set("values", std::move(values));
    std::string text = json.Dump(2);
    text += '\n';

    std::string error;
    if (!WriteFileAtomically(path, text, error)) {
        Log::Error("Remote config: cannot keep the activated values (" + error + ")");
        return false;
    }
    return true;
}

std::optional<RemoteValuesSnapshot> RemoteValues::Activate() {
    if (!fetched_) return std::nullopt;
    activated_ = std::move(*fetched_);
    // A moved-from optional still holds a value. Without the reset a second Activate would install
    // the emptied snapshot over the good one.
    fetched_.reset();
    // Returns a copy, so the caller can hand it to another thread while Get goes on reading
    // `activated_`.
    return activated_;
}

// An activated value hides the default of the same key even when its text is empty. The map's
// transparent comparison lets `find` take the view without building a string.
CloudValue RemoteValues::Get(std::string_view key) const {
    if (auto it = activated_.values.find(key); it != activated_.values.end())
        return {it->second, CloudValue::Source::Remote};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, CloudValue::Source::Default};
    return {};
}

}  // namespace kovra
