// A fixed autoplay run of the real game against a pinned hash of what it prints, so that a change
// of behaviour between commits shows, not only a difference between two runs of one build. A
// change that is meant to alter play (physics, content, the bot) updates the pin in the same
// commit: the failure prints the new value and the lines it was taken from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kovra {
namespace {

// FNV-1a over the text.
uint64_t Hash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The run lines and the autoplay summary of `kovra --headless --autoplay 3 --seed 7`.
std::string AutoplayLines(const std::filesystem::path& data) {
    std::string command = std::string(KOVRA_PROGRAM) +
                          " --headless --autoplay 3 --seed 7 --content " KOVRA_SOURCE_DIR "/content --data-dir " +
                          data.string() + " 2>/dev/null";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {};
    std::string lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) {
        std::string line = buffer;
        if (line.rfind("run ", 0) == 0 || line.rfind("autoplay:", 0) == 0) lines += line;
    }
    ::pclose(out);
    return lines;
}

// Update when play is meant to change: the failure message gives the new value.
constexpr uint64_t PINNED_AUTOPLAY_HASH = 0x99784c6887c5a0f7ull;

TEST(Determinism, AFixedAutoplayRunMatchesItsPinnedHash) {
    std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("kovra-determinism-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    std::string lines = AutoplayLines(data);
    std::filesystem::remove_all(data);
    ASSERT_NE(lines.find("autoplay: 3 runs"), std::string::npos) << lines;
    EXPECT_EQ(Hash(lines), PINNED_AUTOPLAY_HASH)
        << "the fixed autoplay run changed. If that is intended, set PINNED_AUTOPLAY_HASH in " << __FILE__ << " to 0x"
        << std::hex << Hash(lines) << ". The run printed:\n"
        << lines;
}

}  // namespace
}  // namespace kovra
