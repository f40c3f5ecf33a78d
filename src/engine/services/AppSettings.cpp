// Reading app.json and --config into the one settings object.
#include "engine/services/AppSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/log.h"

namespace kovra {

// Builds the settings in a fixed order: LoadAppSettings starts from an empty object, replaces it
// with app.json when that reads and parses as an object, then passes the override text to
// ApplyConfigOverride, which writes its members on top. Both texts come through ReadInputFile,
// which returns only the tail of a sentence as its error, so the callers can put the path in
// front. A bad app.json is logged and loading goes on, while a bad override makes the whole load
// return false.
bool ReadInputFile(const std::string& path, std::string& out, std::string& error, size_t maxBytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not a file";
        return false;
    }
    // Checked before fopen, because opening a named pipe for reading blocks until some process
    // opens it for writing.
    if (!S_ISREG(st.st_mode)) {
        error = "is not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    out.clear();
    char buffer[16384];
    size_t n = 0;
    bool tooLarge = false;
    // The size is checked again while reading: the file may grow between stat and read.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Tested before the append, so `out` never exceeds the limit: with maxBytes 10 and 8 bytes
        // held, a block of 3 is refused, a block of 2 fits.
        if (out.size() + n > maxBytes) {
            tooLarge = true;
            break;
        }
        out.append(buffer, n);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge) {
        error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    if (failed) {
        error = "cannot be read";
        return false;
    }
    return true;
}

bool ApplyConfigOverride(JsonValue& settings, std::string_view text, const std::string& name, std::string& error) {
    JsonResult r = JsonValue::Parse(text);
    if (!r || !r.value->IsObject()) {
        error = "the --config file " + name + " is not a JSON object" + (r ? "" : " (" + r.error + ")");
        return false;
    }
    if (!settings.IsObject()) settings = JsonValue::MakeObject();
    // The merge is one level deep: laying {"a":{"x":5}} over {"a":{"x":1,"y":2}} leaves "a" as
    // {"x":5}, and "y" is gone.
    for (const auto& [key, value] : r.value->Members()) settings.Set(key, value);
    return true;
}

bool LoadAppSettings(const std::string& contentFolder, const std::string& overrideFile, JsonValue& out,
                     std::string& error) {
    out = JsonValue::MakeObject();
    std::string path = (std::filesystem::path(contentFolder) / "config" / "app.json").string();
    std::string text;
    std::string why;
    if (!ReadInputFile(path, text, why)) {
        Log::Error("App settings: " + path + " " + why + "; using the defaults");
    } else if (JsonResult r = JsonValue::Parse(text); !r || !r.value->IsObject()) {
        Log::Error("App settings: " + path + " is not a JSON object (" + (r ? std::string("another value") : r.error) +
                   "); using the defaults");
    } else {
        out = std::move(*r.value);
    }
    if (overrideFile.empty()) return true;
    if (!ReadInputFile(overrideFile, text, why)) {
        error = "the --config file " + overrideFile + " " + why;
        return false;
    }
    return ApplyConfigOverride(out, text, overrideFile, error);
}

}  // namespace kovra
