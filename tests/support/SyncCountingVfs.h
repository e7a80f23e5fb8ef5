#pragma once
// A SQLite VFS over the default one that counts the fsyncs of each kind of
// file. While a SyncCountingVfs lives it is the default VFS, so every store
// opened meanwhile (openSqlitePreferences passes no VFS name) goes through
// it. A commit that reaches the disk shows as a sync of the WAL file; one
// that does not (synchronous=NORMAL or OFF, a batch never committed) shows as
// none. With `fullDisk` set, every write to a WAL file fails as on a full
// disk (SQLITE_FULL). One at a time; main thread (the counters are atomic all
// the same).
#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace testsupport {

class SyncCountingVfs {
public:
    SyncCountingVfs() {
        s_base = sqlite3_vfs_find(nullptr);
        walSyncs = 0;
        dbSyncs = 0;
        fullDisk = false;
        m_vfs = *s_base;
        m_vfs.zName = "sync-counting";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + s_base->szOsFile;
        m_vfs.xOpen = &open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~SyncCountingVfs() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_base, 1);
    }
    SyncCountingVfs(const SyncCountingVfs&) = delete;
    SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

    static inline std::atomic<int> walSyncs{0};
    static inline std::atomic<int> dbSyncs{0};
    static inline std::atomic<bool> fullDisk{false};

private:
    struct File {
        sqlite3_file base;  // pMethods: ours
        sqlite3_file* real;
        int flags;
    };

    static File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return self(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        File* ours = self(file);
        ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
        ours->flags = flags;
        std::memset(ours->real, 0, static_cast<size_t>(s_base->szOsFile));
        const int rc = s_base->xOpen(s_base, name, ours->real, flags, outFlags);
        ours->base.pMethods = ours->real->pMethods ? &s_methods : nullptr;
        return rc;
    }

    static int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
    static int read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), b, n, at); }
    static int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
        if (fullDisk && (self(f)->flags & SQLITE_OPEN_WAL)) return SQLITE_FULL;
        return real(f)->pMethods->xWrite(real(f), b, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
    static int sync(sqlite3_file* f, int flags) {
        if (self(f)->flags & SQLITE_OPEN_WAL) ++walSyncs;
        if (self(f)->flags & SQLITE_OPEN_MAIN_DB) ++dbSyncs;
        return real(f)->pMethods->xSync(real(f), flags);
    }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
    static int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
    static int unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
    static int checkReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
    static int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
    static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int deviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
    static void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
    static int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return real(f)->pMethods->xFetch(real(f), at, n, out); }
    static int unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); }

    // Version 3 methods; the default unix VFS has them all.
    static inline const sqlite3_io_methods s_methods = {
        3,         &close,     &read,       &write,   &truncate, &sync,      &fileSize,
        &lock,     &unlock,    &checkReservedLock,   &fileControl, &sectorSize, &deviceCharacteristics,
        &shmMap,   &shmLock,   &shmBarrier, &shmUnmap, &fetch,   &unfetch,
    };
    static inline sqlite3_vfs* s_base = nullptr;
    sqlite3_vfs m_vfs{};
};

}  // namespace testsupport
