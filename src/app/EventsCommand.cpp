/*
 * Picks the data folder, then prints the events stored in it to stdout, as lines or as JSON, while
 * errors go to stderr. ListedDataFolder runs first and only checks a folder the user named.
 */
#include "app/EventsCommand.h"

#include <cstdio>
#include <filesystem>

#include "backends/cloud/AnalyticsListing.h"
#include "backends/cloud/AnalyticsStore.h"
#include "engine/Services.h"
#include "platform/log.h"

namespace kovra {

std::optional<std::string> ListedDataFolder(const CommandLine& options, const char* command) {
    if (options.dataDir.empty()) return Services::DefaultDataFolder();
    std::error_code ec;
    if (std::filesystem::is_directory(options.dataDir, ec)) return options.dataDir;
    std::fprintf(stderr, "kovra %s: no such data folder: %s\n", command, options.dataDir.c_str());
    return std::nullopt;
}

int RunEvents(const CommandLine& options) {
    namespace fs = std::filesystem;
    std::optional<std::string> folder = ListedDataFolder(options, "events");
    if (!folder) return 1;
    std::string path = (fs::path(*folder) / "analytics.db").string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {  // nothing logged yet
        // Even with no store, a program reading the JSON gets a valid empty array.
        if (options.json) std::fputs("[]\n", stdout);
        return 0;
    }
    // Comes before Open, because this function prints no message of its own when opening fails.
    Log::SetStderrEnabled(true);
    AnalyticsStore store;
    if (!store.Open(path, true)) return 1;
    std::vector<StoredEvent> events = store.All();
    std::string text = options.json ? AnalyticsEventJson(events) : AnalyticsEventLines(events);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace kovra
