// The text of `kovra events`: the kept analytics events, oldest first, as lines or as one JSON
// array. Any thread.
#pragma once

#include <string>
#include <vector>

#include "backends/cloud/AnalyticsStore.h"

namespace kovra {

// "2026-12-24T04:57:24.123Z ns_game_start_level level=1001 (queued)", one line per event.
std::string AnalyticsEventLines(const std::vector<StoredEvent>& events);
// [{"time": ..., "name": ..., "parameters": {...}, "state": "queued"|"sent", "eventId": ..., "sessionId": ...}]
std::string AnalyticsEventJson(const std::vector<StoredEvent>& events);
// UTC with milliseconds, ISO 8601.
std::string UtcTimeText(int64_t unixNs);

}  // namespace kovra
