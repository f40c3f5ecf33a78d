// The log: one mutex guards the file, the stderr switch and the sinks, so lines from worker
// threads are written whole and reach the sinks in the order they were written. Lines are made
// printable (control bytes escaped) and cut at a length cap; the file is rotated past a size cap
// (kovra.log.1 .. .3 kept), and a file that cannot be written is reported once on stderr.
#include "platform/log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace kovra {
namespace {

constexpr size_t MAX_LINE_BYTES = 8192;
constexpr int OLD_FILES_KEPT = 3;

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    std::string path;
    size_t maxBytes = 0;
    size_t written = 0;        // bytes in the current file
    bool writeFailed = false;  // reported once on stderr
    bool stderrEnabled = true;
    int nextSinkId = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
    static LogState state;  // never destroyed before late loggers: leaked on purpose at exit
    return state;
}

// "2025-01-31 14:05:09.042" in local time.
void TimeStamp(char* out, size_t size) {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    int millis =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    size_t n = std::strftime(out, size, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(out + n, size - n, ".%03d", millis);
}

// Control bytes escaped and over-long lines cut; `line` itself when it needs neither (no copy).
std::string_view Printable(std::string_view line, std::string& scratch) {
    bool clean = line.size() <= MAX_LINE_BYTES;
    for (char c : line) clean = clean && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    if (clean) return line;
    scratch.clear();
    size_t keep = std::min(line.size(), MAX_LINE_BYTES);
    for (size_t i = 0; i < keep; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c >= 0x20 && c != 0x7f) {
            scratch += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            scratch += hex;
        }
    }
    if (keep < line.size()) scratch.append("... (").append(std::to_string(line.size())).append(" bytes, cut)");
    return scratch;
}

// kovra.log -> kovra.log.1 -> ... -> kovra.log.3 (the oldest is dropped). Under the lock.
void Rotate(LogState& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    std::remove((s.path + "." + std::to_string(OLD_FILES_KEPT)).c_str());
    for (int i = OLD_FILES_KEPT - 1; i >= 1; --i)
        std::rename((s.path + "." + std::to_string(i)).c_str(), (s.path + "." + std::to_string(i + 1)).c_str());
    std::rename(s.path.c_str(), (s.path + ".1").c_str());
    s.file = std::fopen(s.path.c_str(), "a");
    s.written = 0;
}

void ReportWriteFailure(LogState& s, int error) {
    if (s.writeFailed) return;
    s.writeFailed = true;
    std::fprintf(stderr, "kovra: cannot write the log file %s (%s); its lines go to stderr only from here on\n",
                 s.path.c_str(), std::strerror(error));
}

void Write(LogLevel level, std::string_view raw) {
    LogState& s = State();
    char stamp[40];
    TimeStamp(stamp, sizeof stamp);
    const char* tag = level == LogLevel::Error ? "ERROR" : "INFO ";
    std::string scratch;
    std::string_view line = Printable(raw, scratch);
    std::lock_guard lock(s.mutex);
    if (s.stderrEnabled || (s.writeFailed && s.file)) {
        std::fprintf(stderr, "%s %s %.*s\n", stamp, tag, static_cast<int>(line.size()), line.data());
    }
    if (s.file && !s.writeFailed) {
        if (s.maxBytes && s.written + line.size() + 40 > s.maxBytes) Rotate(s);
        if (s.file) {
            int n = std::fprintf(s.file, "%s %s %.*s\n", stamp, tag, static_cast<int>(line.size()), line.data());
            // Flushed at once: a crash right after keeps the line, and a full disk shows here.
            if (n < 0 || std::fflush(s.file) != 0) ReportWriteFailure(s, errno);
            else s.written += static_cast<size_t>(n);
        }
    }
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

}  // namespace

namespace Log {

void Info(std::string_view line) { Write(LogLevel::Info, line); }
void Error(std::string_view line) { Write(LogLevel::Error, line); }

int AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextSinkId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void OpenFile(const std::string& path, size_t maxBytes) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    FILE* file = nullptr;
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.file) std::fclose(s.file);
        s.file = nullptr;
        s.path = path;
        s.maxBytes = maxBytes;
        s.writeFailed = false;
        s.written = ec ? 0 : static_cast<size_t>(size);
        if (maxBytes && s.written >= maxBytes) Rotate(s);  // a log grown over many starts
        else s.file = std::fopen(path.c_str(), "a");
        file = s.file;
    }
    if (!file)
        Error("Log: cannot open the log file " + Quote(path) + " (" + std::strerror(errno) +
              "); lines go to stderr only");
}

void CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.writeFailed = false;
}

std::string Quote(std::string_view text, size_t maxBytes) {
    std::string out = "\"";
    size_t keep = std::min(text.size(), maxBytes);
    for (size_t i = 0; i < keep; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    if (keep < text.size()) out.append("... (").append(std::to_string(text.size())).append(" bytes)");
    return out;
}

void SetStderrEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

}  // namespace Log

// Seven significant digits (a float's display precision), trailing zeros dropped, plain
// notation for ordinary magnitudes: 0.9f shows as "0.9" and 1/3f as "0.3333333", not as the
// nine digits a bit-exact round trip would need.
std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

}  // namespace kovra
