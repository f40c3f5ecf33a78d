// Content paths and the small facts read from asset files (template roots, clip lengths).
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "engine/EngineState.h"
#include "platform/assets.h"
#include "platform/log.h"

namespace kovra {

namespace {
std::string g_contentRoot = "content";
// Lengths by content path, failed reads included as 0.
std::unordered_map<std::string, float> g_clipLengths;
}  // namespace

namespace Content {
void SetRoot(const std::string& folder) {
    g_contentRoot = folder;
    // The same content path may name another file under the new root, so remembered lengths no
    // longer hold.
    g_clipLengths.clear();
}
const std::string& Root() { return g_contentRoot; }
std::string FullPath(const std::string& contentPath) {
    std::string out;
    FullPathInto(contentPath, out);
    return out;
}
// Writes into the caller's string so its storage can be reused: "a.wav" becomes "content/a.wav"
// under the default root. `out` must not be contentPath itself, which is read after `out` has been
// overwritten.
void FullPathInto(const std::string& contentPath, std::string& out) {
    if (!contentPath.empty() && contentPath[0] == '/') {
        out.assign(contentPath);  // made at run time (cached creatives)
        return;
    }
    out.assign(g_contentRoot).append("/").append(contentPath);
}
}  // namespace Content

// Null for an empty path, without a running engine, or when the template does not load.
const Object* TemplateRef::Root() const {
    if (path.empty()) return nullptr;
    EngineState* s = EngineState::CurrentOrNull();
    if (!s) return nullptr;
    TemplateData* t = s->LoadTemplate(path);
    return t ? t->root : nullptr;
}

namespace {
// Reads a RIFF/WAVE header: the byte rate from "fmt " and the size of "data".
float ReadWavLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return -1;
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return -1;
    uint32_t byteRate = 0;
    // Walks the chunks in file order, at most 64 of them, so a damaged file cannot keep the loop
    // going.
    for (int guard = 0; guard < 64; ++guard) {
        char id[4];
        uint32_t size = 0;
        if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) return -1;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || !in.read(fmt, 16)) return -1;
            // The byte rate sits 8 bytes into the format block, after the format tag, channel
            // count and sample rate.
            std::memcpy(&byteRate, fmt + 8, 4);
            // Skips the rest of the chunk; chunks are padded to even length, so an odd size has
            // one more byte to pass.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(id, "data", 4) == 0) {
            // 176400 bytes of data at 88200 bytes a second last 2 seconds. With no "fmt " chunk
            // before it the rate is still 0, and the result is -1.
            return byteRate > 0 ? static_cast<float>(size) / static_cast<float>(byteRate) : -1;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return -1;
}
}  // namespace

float AudioClipRef::Length() const {
    if (path.empty()) return 0;
    auto it = g_clipLengths.find(path);
    if (it != g_clipLengths.end()) return it->second;
    float length = ReadWavLength(Content::FullPath(path));
    if (length < 0) {
        Log::Error("sound " + path + ": not a readable WAV file; its length counts as 0");
        length = 0;
    }
    // A failure is stored as well, so an unreadable file is opened and logged once, until SetRoot
    // clears the table.
    g_clipLengths[path] = length;
    return length;
}

}  // namespace kovra
