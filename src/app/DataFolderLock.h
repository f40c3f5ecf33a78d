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

    enum class Result { Locked, HeldByAnother, Unavailable, Unusable };
    // Unavailable: the lock file cannot be made in a folder this process may not write (where
    // nothing can be saved anyway). Unusable: a folder it may write holds a kovra.lock that cannot
    // be locked (a link, a folder, no permission): the game must not run there unlocked.
    // HeldByAnother: `detail` names the holder's process id. `detail` says why otherwise.
    Result Acquire(const std::string& folder, std::string& detail);

private:
    int fd_ = -1;
};

}  // namespace kovra
