// The log: one mutex guards the file, the stderr switch and the sinks, so lines from worker
// threads are written whole and reach the sinks in the order they were written. Lines are made
// printable (control bytes and broken UTF-8 escaped) and cut at a length cap; each line reaches the
// file in one write, the file is rotated past a size cap (kovra.log.1 .. .3 kept), and a file that
// refuses a write (a full disk) is reported once on stderr and tried again at every later line.
#include "platform/log.h"

#include <fcntl.h>
#include <unistd.h>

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
#include <string>
#include <utility>
#include <vector>

#include "engine/services/VolumeSize.h"

namespace kovra {
namespace {

constexpr size_t MAX_LINE_BYTES = 8192;
constexpr int OLD_FILES_KEPT = 3;

struct LogState {
    std::mutex mutex;
    int fd = -1;
    std::string path;
    size_t maxBytes = 0;
    size_t written = 0;     // bytes of whole lines in the current file
    bool failing = false;   // the last write to the file failed; tried again at each line
    bool reported = false;  // a failing file is reported once on stderr
    size_t lost = 0;        // lines the file missed while failing
    bool stderrEnabled = true;
    bool stderrVerbose = false;  // information lines to stderr too, not only errors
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

// The length of the well-formed UTF-8 sequence at text[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one.
size_t Utf8Length(std::string_view text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80                   ? 1
               : (c >= 0xc2 && c <= 0xdf) ? 2
               : (c >= 0xe0 && c <= 0xef) ? 3
               : (c >= 0xf0 && c <= 0xf4) ? 4
                                          : 0;
    if (n <= 1 || i + n > text.size()) return n == 1 ? 1 : 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 0;
    unsigned char d = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xe0 && d < 0xa0) || (c == 0xed && d > 0x9f) || (c == 0xf0 && d < 0x90) || (c == 0xf4 && d > 0x8f))
        return 0;
    return n;
}

// Appends text[0, keep) with control bytes and bytes that are not UTF-8 escaped as \xNN; `quote`
// also escapes quotes, backslashes and the usual white space by name.
void AppendEscaped(std::string& out, std::string_view text, size_t keep, bool quote) {
    for (size_t i = 0; i < keep;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (quote) {
            const char* named = c == '"'    ? "\\\""
                                : c == '\\' ? "\\\\"
                                : c == '\n' ? "\\n"
                                : c == '\t' ? "\\t"
                                : c == '\r' ? "\\r"
                                            : nullptr;
            if (named) {
                out += named;
                ++i;
                continue;
            }
        }
        size_t n = c >= 0x20 && c != 0x7f ? Utf8Length(text, i) : 0;
        if (n > 0 && i + n <= keep) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
        ++i;
    }
}

bool NeedsEscape(std::string_view line) {
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x80 && c >= 0x20 && c != 0x7f) {
            ++i;
            continue;
        }
        size_t n = c >= 0x80 ? Utf8Length(line, i) : 0;
        if (n == 0) return true;
        i += n;
    }
    return false;
}

// Control bytes and broken UTF-8 escaped and over-long lines cut; `line` itself when it needs
// neither (no copy).
std::string_view Printable(std::string_view line, std::string& scratch) {
    if (line.size() <= MAX_LINE_BYTES && !NeedsEscape(line)) return line;
    scratch.clear();
    size_t keep = std::min(line.size(), MAX_LINE_BYTES);
    AppendEscaped(scratch, line, keep, false);
    if (keep < line.size()) scratch.append("... (").append(std::to_string(line.size())).append(" bytes, cut)");
    return scratch;
}

int OpenForAppend(const std::string& path) {
    // Never through a link planted at the log's name.
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

void CloseFd(LogState& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

// kovra.log -> kovra.log.1 -> ... -> kovra.log.3 (the oldest is dropped). Under the lock. Renames
// and the removal act on the names themselves, never on what a link there points to.
void Rotate(LogState& s) {
    CloseFd(s);
    std::remove((s.path + "." + std::to_string(OLD_FILES_KEPT)).c_str());
    for (int i = OLD_FILES_KEPT - 1; i >= 1; --i)
        std::rename((s.path + "." + std::to_string(i)).c_str(), (s.path + "." + std::to_string(i + 1)).c_str());
    std::rename(s.path.c_str(), (s.path + ".1").c_str());
    s.fd = OpenForAppend(s.path);
    s.written = 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// One whole line to the file, under the lock. After a failed write (a full disk) every line tries
// again: the file is first cut back to its last whole line, so a line cut short by the failure
// never runs into the next, and a note says how many lines the file missed.
void WriteToFile(LogState& s, std::string_view text) {
    if (s.maxBytes && s.written + text.size() > s.maxBytes) Rotate(s);
    if (s.fd < 0) return;
    std::string note;
    if (s.failing) {
        if (::ftruncate(s.fd, static_cast<off_t>(s.written)) != 0 && errno != EINVAL) {
            ++s.lost;
            return;
        }
        note = std::string(text.substr(0, 24)) + "ERROR Log: " + std::to_string(s.lost) +
               " lines could not be written to this file (the disk refused them); they went to stderr\n";
    }
    const size_t noteBytes = note.size();
    if (note.empty() ? WriteAll(s.fd, text) : WriteAll(s.fd, note.append(text))) {
        s.written += noteBytes + text.size();
        s.failing = false;
        s.lost = 0;
        return;
    }
    int error = errno;
    s.failing = true;
    ++s.lost;
    if (!s.reported) {
        s.reported = true;
        std::fprintf(stderr, "kovra: cannot write the log file %s (%s); its lines go to stderr until it can again\n",
                     s.path.c_str(), std::strerror(error));
    }
}

void Write(LogLevel level, std::string_view raw) {
    LogState& s = State();
    char stamp[40];
    TimeStamp(stamp, sizeof stamp);
    const char* tag = level == LogLevel::Error ? "ERROR" : "INFO ";
    // Per thread and kept between lines, so a steady stream of lines allocates nothing.
    thread_local std::string scratch;
    thread_local std::string text;
    std::string_view line = Printable(raw, scratch);
    text.clear();
    text.append(stamp).append(" ").append(tag).append(" ").append(line).append("\n");
    std::lock_guard lock(s.mutex);
    bool toConsole = s.stderrEnabled && (level == LogLevel::Error || s.stderrVerbose);
    if (s.fd >= 0) WriteToFile(s, text);
    // A line the file missed goes to stderr, so that it is not lost.
    if (toConsole || (s.fd >= 0 && s.failing)) std::fwrite(text.data(), 1, text.size(), stderr);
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
    int fd = -1;
    int error = 0;
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        CloseFd(s);
        s.path = path;
        s.maxBytes = maxBytes;
        // On a small volume the log (this file and the three old ones) keeps to a quarter of it,
        // so that it never takes the room the settings need to save.
        uintmax_t share = VolumeSizeOf(path) / (4 * (OLD_FILES_KEPT + 1));
        if (share > 0 && (s.maxBytes == 0 || share < s.maxBytes)) s.maxBytes = static_cast<size_t>(share);
        s.failing = s.reported = false;
        s.lost = 0;
        s.written = ec ? 0 : static_cast<size_t>(size);
        if (maxBytes && s.written >= maxBytes) Rotate(s);  // a log grown over many starts
        else s.fd = OpenForAppend(path);
        fd = s.fd;
        error = errno;
    }
    if (fd < 0)
        Error("Log: cannot open the log file " + Quote(path) + " (" + std::strerror(error) +
              "); lines go to stderr only");
}

void CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    CloseFd(s);
    s.failing = s.reported = false;
}

std::string Quote(std::string_view text, size_t maxBytes) {
    std::string out = "\"";
    size_t keep = std::min(text.size(), maxBytes);
    AppendEscaped(out, text, keep, true);
    out += '"';
    if (keep < text.size()) out.append("... (").append(std::to_string(text.size())).append(" bytes)");
    return out;
}

void SetStderrEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

void SetStderrVerbose(bool verbose) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrVerbose = verbose;
}

}  // namespace Log

// Seven significant digits (a float's display precision), trailing zeros dropped, plain
// notation for ordinary magnitudes: 0.9f shows as "0.9" and 1/3f as "0.3333333", not as the
// nine digits a bit-exact round trip would need.
size_t FormatFloatTo(float value, char* out, size_t size) {
    if (size == 0) return 0;
    auto put = [&](std::string_view text) {
        size_t n = std::min(text.size(), size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        return n;
    };
    if (std::isnan(value)) return put("NaN");
    if (std::isinf(value)) return put(value > 0 ? "Infinity" : "-Infinity");
    if (value == 0.0f) return put("0");
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    if (ec != std::errc{}) return put("0");
    return put(std::string_view(buf, static_cast<size_t>(end - buf)));
}

std::string FormatFloat(float value) {
    char buf[64];
    size_t n = FormatFloatTo(value, buf, sizeof buf);
    return std::string(buf, n);
}

}  // namespace kovra
