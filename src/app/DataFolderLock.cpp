/*
 * Uses flock on an open descriptor, with the file's text serving only to tell a second copy which
 * process holds the lock.
 */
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
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        detail = std::strerror(errno);
        return Result::Unavailable;
    }
    // LOCK_NB makes a second copy return at once instead of waiting for the first to quit.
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
    // Truncating only after the lock is won keeps a losing copy from erasing the holder's id.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);  // only for the message above
    }
    // The descriptor stays open because closing it would drop the lock.
    fd_ = fd;
    return Result::Locked;
}

}  // namespace kovra
