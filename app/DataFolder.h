#pragma once
// The data folder's guards, checked at start before anything is written:
//
// - No output file of the run (--events-out, --screenshot) is one of the
//   folder's own files (the preferences store, its -wal and -shm, the log).
//   Paths are compared as files, not as texts: links, "..", hard links and
//   files not made yet all compare by where they land.
// - One program per data folder: an exclusive lock (flock) on
//   DATA/dominoes.lock, held for the run, with the holder's pid written in it.
//   flock locks go with the process, so a killed holder frees the folder at
//   once, and a paused (stopped) one keeps it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace datafolder {

constexpr const char* kStoreFileName = "prefs.sqlite";
constexpr const char* kLockFileName = "dominoes.lock";

// True when `a` and `b` name the same file: the same inode when both exist,
// otherwise the same path once links and dots are resolved.
bool sameFile(const std::string& a, const std::string& b);

// The files of `dataDir` that no output of a run may be.
std::vector<std::string> protectedFiles(const std::string& dataDir, const std::string& logFileName);

// Empty when `output` is none of protectedFiles(); otherwise the one it is.
std::string protectedFileAt(const std::string& output, const std::string& dataDir, const std::string& logFileName);

// The lock on a data folder, held while this object lives.
class Lock {
public:
    enum class Outcome { Taken, Busy, Unavailable };
    // Takes the lock on `dataDir`, waiting up to `waitSeconds` (0: no wait)
    // for another holder to end. Busy: `message` says which pid holds it.
    // Unavailable: the lock file cannot be made (a read-only folder, whose
    // store is then read-only too); `message` says why. `onWait` is called
    // once, with the holder's description, when the lock is busy and a wait
    // begins.
    static Outcome take(const std::string& dataDir, double waitSeconds, std::unique_ptr<Lock>& out,
                        std::string& message, const std::function<void(const std::string&)>& onWait = {});
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    explicit Lock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace datafolder
