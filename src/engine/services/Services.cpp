// Start-up and shut-down of the services, and the application facts that come from start-up
// (data folder, headless). Main thread only.
#include "engine/Services.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>

#include "engine/services/AtomicFile.h"
#include "engine/services/DataFolder.h"
#include "engine/services/PreferenceStorage.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/runtime.h"

namespace kovra {
namespace {

struct ServicesState {
    std::string dataFolder;
    bool headless = true;
    bool started = false;
};

// Built on first use, so before the first Start the data folder reads as empty and headless as
// true.
ServicesState& State() {
    static ServicesState state;
    return state;
}

}  // namespace

namespace Services {

// Depends only on its arguments. A relative XDG value is ignored: "data" with home "/home/u" gives
// "/home/u/.local/share/kovra", while "/data" gives "/data/kovra". With neither usable, the result
// is relative to the working directory.
std::string ResolveDataFolder(const char* xdgDataHome, const char* home) {
    namespace fs = std::filesystem;
    if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute()) {
        return (fs::path(xdgDataHome) / "kovra").string();
    }
    if (home && *home) return (fs::path(home) / ".local" / "share" / "kovra").string();
    return "kovra-data";
}

std::string DefaultDataFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // No HOME (a service or a stripped environment): the account's home from the user database.
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    std::string folder = ResolveDataFolder(std::getenv("XDG_DATA_HOME"), home);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Only logged here: Start tries the same folder again and decides there whether to fail.
    if (ec) Log::Error("Services: cannot create the data folder " + folder + " (" + ec.message() + ")");
    return folder;
}

bool Start(const std::string& dataFolder, uint64_t seed, bool headless) {
    namespace fs = std::filesystem;
    ServicesState& s = State();
    // A restart saves and closes the old settings before the folder changes. If the new folder
    // then fails, the services stay stopped.
    if (s.started) Stop();
    std::string folder = dataFolder.empty() ? DefaultDataFolder() : dataFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        Log::Error("Services: cannot create the data folder " + folder + (ec ? " (" + ec.message() + ")" : ""));
        return false;
    }
    // Made absolute so that a later change of working directory does not move the data.
    fs::path absolute = fs::absolute(folder, ec);
    s.dataFolder = ec ? folder : absolute.lexically_normal().string();
    s.headless = headless;
    s.started = true;
    // The log file opens before the settings and closes after them, so messages from both steps
    // can reach it.
    Log::OpenFile((fs::path(s.dataFolder) / "kovra.log").string());
    PreferenceStorage::Open((fs::path(s.dataFolder) / "settings.db").string());
    Random::Seed(seed);
    return true;
}

void Stop() {
    ServicesState& s = State();
    if (!s.started) return;
    // Must come before Close, while the storage is still open. The folder and headless values
    // remain readable after Stop.
    PreferenceStore::Save();
    PreferenceStorage::Close();
    Log::CloseFile();
    s.started = false;
}

}  // namespace Services

namespace App {

const std::string& DataFolder() { return State().dataFolder; }

// Returns an empty string on failure, which callers must check before building a path from it. An
// absolute `name` would replace the data folder altogether.
std::string DataSubfolder(const std::string& name) {
    std::string path = (std::filesystem::path(State().dataFolder) / name).string();
    std::string error;
    if (MakeOwnFolder(path, error)) return path;
    Log::Error("Data folder: " + error + "; nothing is written there");
    return {};
}
bool IsHeadless() { return State().headless; }

}  // namespace App

}  // namespace kovra
