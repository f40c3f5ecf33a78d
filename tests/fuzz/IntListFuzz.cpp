// The stored integer lists (owned levels and vehicles): any stored text reads without a crash,
// and a list written back reads as the same list.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kovra::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<int> values = kovra::MyShopManager::GetIntsFromString(text);
    std::string written = kovra::MyShopManager::GetStringFromInts(values);
    FUZZ_CHECK(kovra::MyShopManager::GetIntsFromString(written) == values);
    return 0;
}
