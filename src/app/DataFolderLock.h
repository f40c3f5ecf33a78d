// One copy of the game per data folder: an exclusive lock on DATA/kovra.lock, held for the life
// of the process (the kernel drops it when the process ends, also when it is killed). A second
// copy on the same folder would each add to its own stale copy of the settings and write it back,
// losing the other's progress. Main thread only.
#pragma once

#include <string>

namespace kovra {

class DataFolderLock {
public:
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    enum class Result { Locked, HeldByAnother, Unavailable };
    // Unavailable: the lock file cannot be made (a read-only folder, where nothing can be saved
    // anyway); `detail` says why. HeldByAnother: `detail` names the holder's process id.
    Result Acquire(const std::string& folder, std::string& detail);

private:
    int fd_ = -1;
};

}  // namespace kovra
