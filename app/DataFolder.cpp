/*
 * Keeps a run from writing over its own data folder and from sharing it with another run. Output
 * paths are compared with the folder's files by inode when both exist, otherwise by resolved path.
 * The lock is a non-blocking flock tried again until a deadline, and its descriptor passes to the
 * Lock object, whose destructor closes it. The pid in the lock file serves messages only; flock
 * alone decides who holds the folder.
 */
#include "app/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace datafolder {

namespace fs = std::filesystem;

namespace {

// The path with every link resolved, also for a file not there yet (or a
// link to one): the longest existing head canonically, the rest lexically.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // Follows links by hand so that a link to a file not made yet still leads to its target. The
    // limit of 40 hops ends a loop of links.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative target counts from the link's own folder: /a/b pointing to c becomes /a/c.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return fs::weakly_canonical(p, ec).lexically_normal();
}

std::string holderText(int fd) {
    char text[32] = {};
    // Leaves the last byte of the zeroed buffer as terminator. An empty file or text without a
    // number ends as "pid unknown".
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    long pid = 0;
    if (n > 0) pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? "pid " + std::to_string(pid) : std::string("pid unknown");
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolved(a) == resolved(b);
}

std::vector<std::string> protectedFiles(const std::string& dataDir, const std::string& logFileName) {
    const std::string store = dataDir + "/" + kStoreFileName;
    return {store, store + "-wal", store + "-shm", store + "-journal", dataDir + "/" + logFileName,
            dataDir + "/" + kLockFileName};
}

std::string protectedFileAt(const std::string& output, const std::string& dataDir, const std::string& logFileName) {
    for (const std::string& file : protectedFiles(dataDir, logFileName)) {
        if (sameFile(output, file)) return file;
    }
    return {};
}

Lock::Outcome Lock::take(const std::string& dataDir, double waitSeconds, std::unique_ptr<Lock>& out,
                         std::string& message, const std::function<void(const std::string&)>& onWait) {
    const std::string path = dataDir + "/" + kLockFileName;
    // Opened without O_TRUNC, since a waiting program would otherwise wipe the holder's pid.
    // O_CLOEXEC keeps an exec'd child from inheriting the descriptor and holding the lock beyond
    // this process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        message = "cannot make the lock file " + path + ": " + std::strerror(errno);
        return Outcome::Unavailable;
    }
    using Clock = std::chrono::steady_clock;
    // A negative wait counts as 0. The lock is tried before the deadline is looked at, so even a
    // wait of 0 makes one attempt.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(waitSeconds > 0 ? waitSeconds : 0));
    bool announced = false;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            message = "cannot lock " + path + ": " + std::strerror(errno);
            ::close(fd);
            return Outcome::Unavailable;
        }
        // The holder writes its pid right after taking the lock: a moment's
        // wait lets a holder that has only just started be named.
        std::string holder = holderText(fd);
        if (holder == "pid unknown") {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            holder = holderText(fd);
        }
        const std::string busy = "another dominoes (" + holder + ") is using " + dataDir;
        if (Clock::now() >= deadline) {
            message = busy;
            ::close(fd);
            return Outcome::Busy;
        }
        // Reached only when time is left, so a caller that does not wait gets no onWait call.
        if (!announced && onWait) onWait(busy);
        announced = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first so that no tail of a longer earlier pid remains.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds all the same; only the name of its holder is missing.
    }
    // Only this outcome touches out; Busy and Unavailable leave it as it was.
    out.reset(new Lock(fd));
    return Outcome::Taken;
}

// Closing frees the lock but leaves the file, so the file's presence does not mean that the folder
// is in use.
Lock::~Lock() { ::close(m_fd); }

}  // namespace datafolder
