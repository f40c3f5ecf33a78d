// Run recording files: any bytes are read without a crash, or refused with a reason; with the
// checksum made right (so that the fuzzer gets past it) the same holds, and a recording that is
// read writes back in a form that reads back to the same recording.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/replay.h"

namespace {
void Check(const std::vector<uint8_t>& bytes) {
    kovra::RunRecording r;
    std::string error;
    if (!kovra::DecodeRecording(bytes, r, error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    // What was read writes back in one canonical form, which reads back to itself.
    std::vector<uint8_t> once = kovra::EncodeRecording(r);
    kovra::RunRecording again;
    FUZZ_CHECK(kovra::DecodeRecording(once, again, error));
    FUZZ_CHECK(kovra::EncodeRecording(again) == once);
    (void)r.Events();
    if (r.StepCount() > 0) (void)r.Poses(r.StepCount() - 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Check(bytes);
    if (bytes.size() >= 4) {
        uint32_t c = kovra::RecordingChecksum(bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(c >> (8 * i));
        Check(bytes);
    }
    return 0;
}
