// Small helpers for the service tests: a temporary folder removed afterwards, and a capture of
// the log lines written while it lives. Test thread only.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/log.h"

namespace kovra::test {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the trailing XXXXXX in this buffer, so the string must be writable
        // and ends up holding the real name. On failure path_ stays empty and the destructor
        // removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "kovra-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        // The error_code overload reports failure instead of throwing out of a destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct LogLine {
    LogLevel level;
    std::string text;
};

class LogCapture {
public:
    LogCapture() {
        Log::SetStderrEnabled(false);
        // The sink holds this pointer, so it must be removed before the members go. The line is
        // copied because a string_view does not own its text.
        id_ = Log::AddSink([this](LogLevel level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(line)});
        });
    }
    ~LogCapture() {
        Log::RemoveSink(id_);
        Log::SetStderrEnabled(true);
    }
    std::vector<LogLine> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Works on the copy from Lines(), which takes the lock itself; locking mutex_ here as well
    // would deadlock.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const LogLine& l : Lines()) {
            if (l.level == LogLevel::Error) out.push_back(l.text);
        }
        return out;
    }

private:
    int id_ = 0;
    std::mutex mutex_;
    std::vector<LogLine> lines_;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so a reader can open the file
    // straight afterwards.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kovra::test
