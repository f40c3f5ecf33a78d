// The log: one mutex guards the file, the stderr switch and the sinks, so lines from worker
// threads are written whole and reach the sinks in the order they were written.
#include "platform/log.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace kovra {
namespace {

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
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
    int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    size_t n = std::strftime(out, size, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(out + n, size - n, ".%03d", millis);
}

void Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    char stamp[40];
    TimeStamp(stamp, sizeof stamp);
    const char* tag = level == LogLevel::Error ? "ERROR" : "INFO ";
    std::lock_guard lock(s.mutex);
    if (s.stderrEnabled) {
        std::fprintf(stderr, "%s %s %.*s\n", stamp, tag, static_cast<int>(line.size()), line.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s %s %.*s\n", stamp, tag, static_cast<int>(line.size()), line.data());
        std::fflush(s.file);  // a crash right after keeps the line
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

void OpenFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "a");
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        if (file) {
            if (s.file) std::fclose(s.file);
            s.file = file;
        }
    }
    if (!file) Error("Log: cannot open the log file " + path);
}

void CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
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
