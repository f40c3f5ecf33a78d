// Safe file writes: every file the game writes is made under a new name and renamed over its
// target once whole, so a kill or a full disk leaves the old file or the new one, never half of
// either, and a link planted at a fixed name is never written through (a temporary file is
// created new, O_EXCL, or unnamed where the file system allows). Any thread; one object per write.
#pragma once

#include <string>
#include <string_view>

namespace kovra {

class AtomicFile {
public:
    AtomicFile() = default;
    // Not committed: the temporary file is removed (an unnamed one simply goes).
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the temporary file in `target`'s folder: unnamed (O_TMPFILE) where the file system
    // has it, so that a killed process leaves nothing; else a new file of a unique name beside the
    // target (TARGET.tmp-XXXXXX). False with `error`.
    bool Open(const std::string& target, std::string& error);
    int Fd() const { return fd_; }
    // A name that opens this very file, for libraries that take a file name ("/proc/self/fd/N").
    std::string OpenablePath() const;
    bool Write(std::string_view bytes, std::string& error);
    // Syncs the file, gives it the target's name (replacing a file or a link there, never writing
    // through it), syncs the folder. False with `error`; the target is then as it was.
    bool Commit(std::string& error);

private:
    int fd_ = -1;
    std::string target_;
    std::string named_;  // the temporary file's name when it has one
};

// Makes `path` (and its parents) when missing. False with `error` when it is not a folder of its
// own: a link there (to a folder anywhere) is never written through nor pruned.
bool MakeOwnFolder(const std::string& path, std::string& error);
// A folder that exists and is not a link.
bool IsOwnFolder(const std::string& path);

// The whole write in one call: `bytes` to a new temporary file, committed over `target`.
bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string& error);

}  // namespace kovra
