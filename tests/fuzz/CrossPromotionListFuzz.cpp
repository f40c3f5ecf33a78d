// The promoted list as the remote configuration may serve it: reading and the weighted choice
// never crash, and whatever is chosen is an eligible item (a parsable weight, not our identifier).
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "KovraSDK/KovraCrossPromotion/KovraCrossPromotion.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kovra::Log::SetStderrEnabled(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The draw comes from the input too, so that every position of the walk is reached.
    const uint8_t seed = size ? data[0] : 0;
    int totalSeen = 0;
    auto item =
        kovra::KovraCrossPromotion::KovraCrossPromotionItem::CreateFromJSON(text, "org.example.kovra", [&](int total) {
            FUZZ_CHECK(total > 0);
            totalSeen = total;
            return static_cast<int>(seed % static_cast<unsigned>(total));
        });
    if (!item) return 0;
    FUZZ_CHECK(totalSeen > 0);
    FUZZ_CHECK(item->weight.has_value());
    FUZZ_CHECK(item->identifier.value_or("") != "org.example.kovra");
    (void)kovra::KovraCrossPromotion::GetFilename(item->videoUrl.value_or(""));
    return 0;
}
