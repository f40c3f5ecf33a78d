// Fetched remote configuration: any downloaded text either is refused with a reason or reads into
// texts by key, without a crash.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "backends/cloud/RemoteValues.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kovra::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovra::RemoteValueMap values;
    std::string error;
    bool ok = kovra::ParseRemoteValues(text, "fuzz", values, error);
    FUZZ_CHECK(ok || !error.empty());
    return 0;
}
