#include "app/EventsCommand.h"

#include <cstdio>
#include <filesystem>

#include "backends/cloud/AnalyticsListing.h"
#include "backends/cloud/AnalyticsStore.h"
#include "engine/Services.h"
#include "platform/log.h"

namespace kovra {

int RunEvents(const CommandLine& options) {
    namespace fs = std::filesystem;
    std::string folder = options.dataDir.empty() ? Services::DefaultDataFolder() : options.dataDir;
    std::string path = (fs::path(folder) / "analytics.db").string();
    std::error_code ec;
    // A folder named on the command line must be there: a mistyped path is not an empty queue.
    if (!options.dataDir.empty() && !fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "kovra events: no such data folder: %s\n", folder.c_str());
        return 1;
    }
    if (!fs::exists(path, ec)) {  // nothing logged yet
        if (options.json) std::fputs("[]\n", stdout);
        return 0;
    }
    Log::SetStderrEnabled(true);
    AnalyticsStore store;
    if (!store.Open(path, true)) return 1;
    std::vector<StoredEvent> events = store.All();
    std::string text = options.json ? AnalyticsEventJson(events) : AnalyticsEventLines(events);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace kovra
