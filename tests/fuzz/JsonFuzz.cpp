// JSON text as every JSON reader gets it (remote values, stored records, settings files): parsing
// never crashes, and what it accepts prints as text that parses to the same value.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovra::JsonResult parsed = kovra::JsonValue::Parse(text);
    FUZZ_CHECK(parsed.value.has_value() != !parsed.error.empty());
    if (!parsed) return 0;
    std::string once = parsed.value->Dump();
    kovra::JsonResult again = kovra::JsonValue::Parse(once);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again.value->Dump() == once);
    return 0;
}
