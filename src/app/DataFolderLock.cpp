#include "app/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kovra {

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
}

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder, std::string& detail) {
    std::string path = (std::filesystem::path(folder) / "kovra.lock").string();
    // Never through a link: a planted kovra.lock must not make the game write elsewhere.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == EACCES) {
        // A lock file we may not write (or a folder we may not write it in) still locks when read:
        // flock needs no write access, so two copies still exclude each other.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) errno = EACCES;
    }
    if (fd < 0) {
        int err = errno;
        detail = path + ": " + std::strerror(err);
        if (err == ELOOP) detail = path + " is a link";
        // Only a folder where nothing can be saved may run without the lock.
        return ::access(folder.c_str(), W_OK) == 0 ? Result::Unusable : Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char holder[32] = {};
        ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
        holder[n > 0 ? n : 0] = '\0';
        detail = holder[0] ? std::string("process ") + holder : "another process";
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
        ::close(fd);
        return Result::HeldByAnother;
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR && ::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);  // only for the message above
    }
    fd_ = fd;
    return Result::Locked;
}

}  // namespace kovra
