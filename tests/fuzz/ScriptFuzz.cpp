// --script files: reading never crashes; a script either has an error naming its line or actions
// in time order, each naming the line it came from.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "app/ScriptReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovra::ScriptResult script = kovra::ParseScript(text);
    if (!script.error.empty()) {
        FUZZ_CHECK(script.error.rfind("line ", 0) == 0);
        return 0;
    }
    for (size_t i = 0; i < script.actions.size(); ++i) {
        const kovra::ScriptAction& a = script.actions[i];
        FUZZ_CHECK(a.line >= 1);
        FUZZ_CHECK(a.time >= 0 && a.time <= kovra::MAX_SCRIPT_SECONDS);
        if (i > 0) FUZZ_CHECK(script.actions[i - 1].time <= a.time);
    }
    return 0;
}
