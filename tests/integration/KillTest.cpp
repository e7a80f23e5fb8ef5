// The real program killed with SIGKILL at random moments of a headless
// autoplay, over and over on one data folder. After every kill the store
// passes SQLite's integrity check, "level" and "appruncount" never go back,
// and every level the run reported won is kept (the stored level is past it).
// DOM_KILL_ROUNDS sets the number of kills (bench/kill.sh asks for thousands).
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

struct Stored {
    std::string integrity;
    int64_t level = -1;  // -1: absent
    int64_t runs = -1;
};

Stored readStore(const std::string& path) {
    Stored out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        out.integrity = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return out;
    }
    auto first = [&](const char* sql, auto onRow) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            onRow(stmt);
        sqlite3_finalize(stmt);
    };
    first("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
        out.integrity = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    first("SELECT value FROM preferences WHERE key = 'level'", [&](sqlite3_stmt* s) { out.level = sqlite3_column_int64(s, 0); });
    first("SELECT value FROM preferences WHERE key = 'appruncount'",
          [&](sqlite3_stmt* s) { out.runs = sqlite3_column_int64(s, 0); });
    sqlite3_close_v2(db);
    return out;
}

// Starts the headless autoplay of all levels on `dataDir`, its stdout into
// `out` (the read end of a pipe); -1 when it cannot start.
pid_t startAutoplay(const std::string& dataDir, int& out) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(DOM_DOMINOES_EXE, DOM_DOMINOES_EXE, "--headless", "--autoplay", "53", "--data-dir", dataDir.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return -1;
    }
    out = fds[0];
    return child;
}

// Starts the autoplay, kills it after `delay` (or lets it end first) and
// answers everything it wrote to stdout.
std::string runAndKill(const std::string& dataDir, std::chrono::microseconds delay, bool& killed) {
    int fd = -1;
    const pid_t child = startAutoplay(dataDir, fd);
    if (child < 0) return {};
    std::string out;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    });
    std::this_thread::sleep_for(delay);
    killed = ::kill(child, SIGKILL) == 0;
    int status = 0;
    ::waitpid(child, &status, 0);
    killed = killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    reader.join();
    ::close(fd);
    return out;
}

// How long a fresh autoplay takes from its start to its first reported win
// (0 when none came within a minute); the run is killed then.
std::chrono::microseconds timeToFirstWin(const std::string& dataDir) {
    const auto start = std::chrono::steady_clock::now();
    int fd = -1;
    const pid_t child = startAutoplay(dataDir, fd);
    if (child < 0) return {};
    std::chrono::microseconds took{0};
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<size_t>(n));
        if (out.find(": won") != std::string::npos) {
            took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(1)) break;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(fd);
    return took;
}

TEST(KillTest, AKilledAutoplayLosesNoProgressAndLeavesASoundStore) {
    const char* rounds = std::getenv("DOM_KILL_ROUNDS");
    const int kills = rounds ? std::atoi(rounds) : 30;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dom-kill-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string store = (dir / "prefs.sqlite").string();
    std::mt19937 rng(std::random_device{}());
    // From the start-up to a few level ends into the run. How long that is
    // depends on the build (a sanitizer's is several times slower) and on
    // what else the machine does: one calibration run measures it here.
    const auto firstWin = timeToFirstWin((dir / "calibration").string());
    std::filesystem::remove_all(dir);
    ASSERT_GT(firstWin.count(), 0) << "the calibration run reported no win";
    std::uniform_int_distribution<long> delayUs(0, 4 * long(firstWin.count()));

    Stored before;
    int survived = 0, wonReported = 0;
    for (int round = 0; round < kills; ++round) {
        bool killed = false;
        const std::string out = runAndKill(dir.string(), std::chrono::microseconds(delayUs(rng)), killed);
        if (!std::filesystem::exists(store)) continue;  // killed before the store was made
        const Stored after = readStore(store);
        ASSERT_EQ(after.integrity, "ok") << "round " << round;
        ASSERT_GE(after.level, before.level) << "round " << round << ": the stored level went back";
        ASSERT_GE(after.runs, before.runs) << "round " << round << ": the run count went back";
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            int level = 0;
            if (std::sscanf(line.c_str(), "level %d: won", &level) != 1 || line.find(": won") == std::string::npos)
                continue;
            ++wonReported;
            ASSERT_GE(after.level, std::min(level + 1, 53)) << "round " << round << ": reported \"" << line
                                                             << "\" but the stored level is " << after.level;
        }
        survived += killed;
        before = after;
        // At the last level a run ends on its own: start a new player.
        if (after.level >= 53) {
            std::filesystem::remove_all(dir);
            before = Stored{};
        }
    }
    std::filesystem::remove_all(dir);
    EXPECT_GT(survived, kills / 2) << "most runs should have been killed mid-way, not ended on their own";
    EXPECT_GT(wonReported, 0) << "no run got as far as a win";
    std::printf("%d kills survived, %d won levels reported and kept\n", survived, wonReported);
}

}  // namespace
