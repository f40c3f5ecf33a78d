// The application settings: content/config/app.json with the members of a --config file laid
// over it, read once at start-up into the one object that App::Settings(), App::Version() and
// the rest read; and the reading of files named on the command line (regular files of a bounded
// size only). Main thread only.
#pragma once

#include <functional>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace kovra {

// Files named on the command line (--script, --config) are small; anything larger is refused
// rather than read whole (a named pipe or /dev/zero would never end).
constexpr size_t MAX_INPUT_FILE_BYTES = 4u << 20;

// Reads a regular file of at most `maxBytes`. False with the reason in `error` ("is a folder",
// "is not a regular file", "is larger than ...", "cannot be read").
bool ReadInputFile(const std::string& path, std::string& out, std::string& error,
                   size_t maxBytes = MAX_INPUT_FILE_BYTES);

// Lays the members of the JSON object `text` over `settings`. False with `error` (naming `name`)
// when `text` is not a JSON object; `settings` is then unchanged.
bool ApplyConfigOverride(JsonValue& settings, std::string_view text, const std::string& name, std::string& error);

// content/config/app.json with the members of the --config file laid over it. False with `error`
// when the override file cannot be read or is not a JSON object; a missing or bad app.json only
// logs an error line (the defaults serve).
bool LoadAppSettings(const std::string& contentFolder, const std::string& overrideFile, JsonValue& out,
                     std::string& error);

// Makes `settings` the process's settings (App::Settings) and reads the application facts from
// it (version, identifier; an error line and the default for each one missing). Without a call,
// the first App::Settings() reads app.json of the content root alone.
void InstallAppSettings(JsonValue settings);

// What App::OpenUrl hands an address to once the address passed its checks: a platform's own way
// (a browser opens a new tab). Without one, or with an empty function, the desktop's opener runs.
void InstallUrlOpener(std::function<bool(const std::string&)> opener);

}  // namespace kovra
