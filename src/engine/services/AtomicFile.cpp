#include "engine/services/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace kovra {

namespace {

std::string Folder(const std::string& target) {
    std::string folder = std::filesystem::path(target).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string Reason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// TARGET.tmp-XXXXXX with six random letters.
std::string UniqueBeside(const std::string& target, std::mt19937_64& random) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = target + ".tmp-";
    for (int i = 0; i < 6; ++i) name += LETTERS[random() % (sizeof LETTERS - 1)];
    return name;
}

}  // namespace

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!named_.empty()) ::unlink(named_.c_str());
}

bool AtomicFile::Open(const std::string& target, std::string& error) {
    if (fd_ >= 0) {
        error = "already open";
        return false;
    }
    target_ = target;
#ifdef O_TMPFILE
    fd_ = ::open(Folder(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd_ >= 0) return true;
        // EOPNOTSUPP / EISDIR / EINVAL: a file system without unnamed files. Any other error is the
        // folder's, and the named file below reports it.
#endif
    std::string pattern = target + ".tmp-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: never an existing name or link
    if (fd_ < 0) {
        error = Reason("cannot write " + target, errno);
        return false;
    }
    named_ = pattern;
    ::fchmod(fd_, 0644);  // mkostemp makes 0600; the file is as readable as one written plainly
    return true;
}

std::string AtomicFile::OpenablePath() const { return "/proc/self/fd/" + std::to_string(fd_); }

bool AtomicFile::Write(std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        ssize_t w = ::write(fd_, bytes.data(), bytes.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = Reason("cannot write beside " + target_, w < 0 ? errno : ENOSPC);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(w));
    }
    return true;
}

bool AtomicFile::Commit(std::string& error) {
    if (fd_ < 0) {
        error = "nothing open to commit";
        return false;
    }
    if (::fsync(fd_) != 0) {
        error = Reason("cannot write " + target_, errno);
        return false;
    }
    if (named_.empty()) {
        // An unnamed file gets a unique name of its own first (link never replaces anything),
        // then the rename below moves it over the target in one step.
        std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()) << 32);
        for (int attempt = 0; attempt < 100 && named_.empty(); ++attempt) {
            std::string name = UniqueBeside(target_, random);
            if (::linkat(AT_FDCWD, OpenablePath().c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named_ = name;
            } else if (errno != EEXIST) {
                error = Reason("cannot name the new " + target_, errno);
                return false;
            }
        }
        if (named_.empty()) {
            error = "cannot find a free name beside " + target_;
            return false;
        }
    }
    // rename replaces a link at the target itself, never the file it points to.
    if (::rename(named_.c_str(), target_.c_str()) != 0) {
        error = Reason("cannot rename the new file to " + target_, errno);
        return false;
    }
    named_.clear();
    ::close(fd_);
    fd_ = -1;
    int dir = ::open(Folder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // the rename itself survives a power cut
        ::close(dir);
    }
    return true;
}

bool IsOwnFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeOwnFolder(const std::string& path, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (IsOwnFolder(path)) return true;
    struct stat st {};
    error = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? path + " is a link, not a folder of its own"
            : ec                                                   ? "cannot make " + path + ": " + ec.message()
                                                                   : path + " is not a folder";
    return false;
}

bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string& error) {
    AtomicFile file;
    return file.Open(target, error) && file.Write(bytes, error) && file.Commit(error);
}

}  // namespace kovra
