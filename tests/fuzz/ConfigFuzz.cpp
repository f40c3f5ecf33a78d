// --config files: any text is either refused with a reason or laid over app.json, after which
// every member it gave is in the settings and every app.json member it did not give is kept.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/services/AppSettings.h"
#include "platform/log.h"

namespace {
kovra::JsonValue g_base;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kovra::Log::SetStderrEnabled(false);
    std::string error;
    FUZZ_CHECK(kovra::LoadAppSettings(KOVRA_SOURCE_DIR "/content", "", g_base, error));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovra::JsonValue settings = g_base;
    std::string error;
    if (!kovra::ApplyConfigOverride(settings, text, "fuzz.json", error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(settings == g_base);
        return 0;
    }
    kovra::JsonValue given = *kovra::JsonValue::Parse(text).value;
    for (const auto& [key, value] : given.Members()) FUZZ_CHECK(settings.Has(key));
    for (const auto& [key, value] : g_base.Members())
        if (!given.Has(key)) FUZZ_CHECK(settings[key] == value);
    return 0;
}
