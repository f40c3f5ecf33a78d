// The game's log: information and error lines, written to kovra.log in the data folder (every
// line) and to stderr (errors, or every line when verbose), and capturable in tests. Callable from
// any thread; lines are written whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kovra {

enum class LogLevel { Info, Error };

namespace Log {
void Info(std::string_view line);
void Error(std::string_view line);

// A sink sees every line after it is written. Returns an id for RemoveSink. Tests use this to
// capture lines; sinks are called under the log's lock, so they must not log themselves.
using Sink = std::function<void(LogLevel, std::string_view)>;
int AddSink(Sink sink);
void RemoveSink(int id);

// Opens (appending) the log file; until then lines go to stderr and the sinks only. Past
// `maxBytes` the file is rotated (kovra.log.1 .. .3 kept, the oldest dropped), at open and while
// writing; on a small volume the cap is smaller, so that the four files together keep to a
// quarter of the volume. A link at `path` is not followed (the file is not opened). A file that refuses a write
// is reported once on stderr; the lines it missed go to stderr, and the file takes lines again as
// soon as it can, its last line whole, with a note of how many it missed.
constexpr size_t LOG_FILE_MAX_BYTES = 4u << 20;
void OpenFile(const std::string& path, size_t maxBytes = LOG_FILE_MAX_BYTES);
void CloseFile();
// Quiet mode keeps stderr clean (tests and benchmarks); the file and sinks still get every line.
void SetStderrEnabled(bool enabled);
// Not verbose (the default): only error lines reach stderr; verbose: every line.
void SetStderrVerbose(bool verbose);

// Outside text for a log line or an error message: in double quotes, control bytes, quotes and
// bytes that are not well-formed UTF-8 escaped (\n, \", \x1b, \xff), cut after `maxBytes` with
// the full length noted, so that a terminal escape, a NUL, a broken character or a 64 MiB name
// from a file never reaches the log as it is.
std::string Quote(std::string_view text, size_t maxBytes = 120);
}  // namespace Log

// Formats a float the way the game's log lines and texts show numbers: shortest form that
// round-trips, no trailing zeros ("0.9", "12", "0.3333333").
std::string FormatFloat(float value);
// The same text written into `out` (at most `size` - 1 characters and a closing zero, 32 hold
// every value); returns its length. Allocates nothing.
size_t FormatFloatTo(float value, char* out, size_t size);

}  // namespace kovra
