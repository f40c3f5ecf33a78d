// Analytics rows as read back from analytics.db (a file that may be damaged or written by another
// version): any stored name and parameter text lists as lines and as JSON, and the JSON listing is
// valid JSON, without a crash.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "backends/cloud/AnalyticsListing.h"
#include "backends/cloud/AnalyticsStore.h"
#include "platform/json.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kovra::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is split into a row's fields at NUL bytes: name, parameters, session, version.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && fields.size() < 4) fields.emplace_back();
        else fields.back() += static_cast<char>(data[i]);
    }
    fields.resize(4);
    kovra::StoredEvent row;
    row.seq = static_cast<int64_t>(size);
    row.eventId = "fuzz-1";
    row.name = fields[0];
    row.parametersJson = fields[1];
    row.sessionId = fields[2];
    row.appVersion = fields[3];
    row.timeUnixNs = size > 8 ? static_cast<int64_t>(data[0]) << 56 | data[1] : 0;
    std::vector<kovra::StoredEvent> rows{row, row};
    (void)kovra::AnalyticsEventLines(rows);
    std::string json = kovra::AnalyticsEventJson(rows);
    FUZZ_CHECK(kovra::JsonValue::Parse(json));
    return 0;
}
