// Start-up and shut-down of the engine's services: the data folder, the log file, the stored
// settings and the random source. Called by EngineCore; tests may call them directly.
#pragma once

#include <cstdint>
#include <string>

namespace kovra::Services {

// `$XDG_DATA_HOME/kovra`, else `~/.local/share/kovra`; created if missing.
std::string DefaultDataFolder();
// Creates the folder, opens kovra.log and the settings database there. False (with an error
// line) only when the folder cannot be made; a damaged settings file is set aside, not fatal.
bool Start(const std::string& dataFolder, uint64_t seed, bool headless);
// Saves pending settings (clean exit) and closes the log file.
void Stop();

}  // namespace kovra::Services
