// The OpenTelemetry logs body (OTLP/HTTP JSON, POST /v1/logs) for a batch of analytics events:
// one log record per event, with its name, parameters, time, event id, session, install and app
// version as attributes. Also the JSON text helpers the queue stores parameters with. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backends/cloud/AnalyticsStore.h"
#include "platform/cloud.h"

namespace kovra {

// Appends `text` as a JSON string literal (quotes included).
void AppendJsonString(std::string& out, std::string_view text);
// {"name":"value",...} in the given order.
std::string ParametersJson(const std::vector<CloudParameter>& parameters);

std::string BuildOtlpLogs(const std::vector<StoredEvent>& events, const std::string& installId,
                          const std::string& serviceName);

}  // namespace kovra
