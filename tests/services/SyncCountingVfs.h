// A test shim over SQLite's own file layer: every file opened while it lives goes through the real
// one ("unix"), and each flush to the disk (xSync) is counted by the thread that asked for it, the
// test thread or any other. It is the default layer while it lives. Test thread only.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace kovra::test {

// Registers a copy of the default SQLite layer with its own open call, so that later opens build a
// File whose method table points back here. Nearly every method just passes the call to the real
// file stored behind it; Sync first adds to one of two counters, chosen by comparing the calling
// thread with the one that constructed the object. Construct it before opening the database, and
// close every database opened through it before it is destroyed, since open files keep a pointer
// to it.
class SyncCountingVfs {
public:
    SyncCountingVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        // Copying the whole struct keeps the real layer's other entries, such as delete and
        // access, so only the fields set below differ.
        shim_ = *real_;
        shim_.zName = "kovra-sync-counting";
        // SQLite allocates this many bytes per open file, so it must hold our File and the real
        // layer's file behind it.
        shim_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        shim_.xOpen = &Open;
        shim_.pAppData = this;
        shim_.pNext = nullptr;
        sqlite3_vfs_register(&shim_, 1);
    }
    ~SyncCountingVfs() {
        sqlite3_vfs_unregister(&shim_);
        // Registering the real layer again with 1 makes it the default once more; it was never
        // unregistered.
        sqlite3_vfs_register(real_, 1);
    }
    // SQLite holds the address of shim_, and pAppData holds this, so the object must stay where it
    // was built.
    SyncCountingVfs(const SyncCountingVfs&) = delete;
    SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

    int OnTestThread() const { return here_; }
    int OnOtherThreads() const { return elsewhere_; }

private:
    struct File {
        // Must stay first: SQLite passes a sqlite3_file*, which the methods cast to File*.
        sqlite3_file base;
        SyncCountingVfs* owner;
        sqlite3_file* real;  // in the same allocation, right after this
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<SyncCountingVfs*>(vfs->pAppData);
        File* f = reinterpret_cast<File*>(file);
        f->owner = self;
        // f + 1 is the first byte past File: with 8-byte pointers File takes 24 bytes, so the real
        // file starts at offset 24.
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->base.pMethods = nullptr;
        // Passes real_ rather than vfs, because the shim's pAppData points to this object and not
        // to the real layer's data.
        int rc = self->real_->xOpen(self->real_, name, f->real, flags, outFlags);
        // SQLite calls xClose whenever pMethods is set, even after a failed open, so ours is set
        // exactly when the real file has one to close.
        if (f->real->pMethods) f->base.pMethods = &METHODS;
        return rc;
    }
    static int Sync(sqlite3_file* f, int flags) {
        SyncCountingVfs* self = reinterpret_cast<File*>(f)->owner;
        // Counts before the real call, so a flush that fails is counted too.
        ++(std::this_thread::get_id() == self->testThread_ ? self->here_ : self->elsewhere_);
        return Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int Close(sqlite3_file* f) {
        int rc = Real(f)->pMethods->xClose(Real(f));
        f->pMethods = nullptr;
        return rc;
    }
    static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xRead(Real(f), b, n, o);
    }
    static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xWrite(Real(f), b, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
    static int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
    static int CheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
    static int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
    static int ShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
        return Real(f)->pMethods->xShmMap(Real(f), i, s, e, p);
    }
    static int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
    static int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return Real(f)->pMethods->xFetch(Real(f), o, n, p);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

    // The order must match sqlite3_io_methods. Version 3 tells SQLite that the shared-memory
    // methods, which WAL normally needs, and the fetch methods are present.
    static constexpr sqlite3_io_methods METHODS = {3,
                                                   &Close,
                                                   &Read,
                                                   &Write,
                                                   &Truncate,
                                                   &Sync,
                                                   &FileSize,
                                                   &Lock,
                                                   &Unlock,
                                                   &CheckReservedLock,
                                                   &FileControl,
                                                   &SectorSize,
                                                   &DeviceCharacteristics,
                                                   &ShmMap,
                                                   &ShmLock,
                                                   &ShmBarrier,
                                                   &ShmUnmap,
                                                   &Fetch,
                                                   &Unfetch};

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs shim_{};
    const std::thread::id testThread_ = std::this_thread::get_id();
    // Atomic because the store's thread may add to a counter while the test reads it.
    std::atomic<int> here_{0}, elsewhere_{0};
};

}  // namespace kovra::test
