// Two programs on one data folder: the second one never writes beside the
// first. It stops at once with one line naming the holder (exit 2), or, with
// --wait-for-data, waits until the first has ended and then plays on from
// the first one's progress. A paused (SIGSTOP) holder keeps the folder.
//
// A headless holder plays its levels in a few tens of milliseconds, so it
// is held at its start: its events file is a pipe that the test opens only
// once the second program has met it. Until then the holder waits in its
// open of the events file, with the folder taken.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "tests/support/TestDoubles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One `dominoes --headless` run in the background, its output in a file.
struct DataProgram {
    pid_t pid = -1;
    bool running = false;
    fs::path output;

    DataProgram(const fs::path& data, const fs::path& output, std::vector<std::string> args) : output(output) {
        std::vector<std::string> argv = {DOM_DOMINOES_EXE, "--headless", "--data-dir", data.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        running = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0;
        EXPECT_TRUE(running);
        posix_spawn_file_actions_destroy(&actions);
    }
    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        running = false;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string text() const {
        std::ifstream in(output);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~DataProgram() {
        if (running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

class DataLock : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::makeTestRoot("data-lock");
        data = root / "data";
    }
    void TearDown() override {
        ended = true;
        if (drainer.joinable()) drainer.join();
        if (eventsFd >= 0) ::close(eventsFd);
        fs::remove_all(root);
    }

    // The arguments that hold a program at its start, once it has taken
    // the folder, until release().
    std::vector<std::string> heldAtStart(std::vector<std::string> args) {
        events = root / "first-events";
        EXPECT_EQ(::mkfifo(events.c_str(), 0600), 0) << std::strerror(errno);
        args.insert(args.end(), {"--events-out", events.string()});
        return args;
    }
    // Lets the held program play: its events are read as they come, by a
    // reader open from here to the end of the test (the program opens the
    // pipe whenever it runs next, also after a SIGCONT).
    void release() {
        eventsFd = ::open(events.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(eventsFd, 0) << std::strerror(errno);
        drainer = std::thread([this] {
            char buffer[4096];
            while (!ended) {
                if (::read(eventsFd, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(5ms);
            }
        });
    }

    // Waits until `program` holds the folder: its pid is in the lock file.
    void waitForHolder(const DataProgram& program) {
        const std::string pid = std::to_string(program.pid);
        for (int i = 0; i < 600; ++i) {
            std::ifstream in(data / "dominoes.lock");
            std::string text;
            in >> text;
            if (text == pid) return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "the first program never took the data folder";
    }
    // Waits until `program`'s output holds `text`.
    void waitForText(const DataProgram& program, const std::string& text) {
        for (int i = 0; i < 600; ++i) {
            if (program.text().find(text) != std::string::npos) return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "no \"" << text << "\" in:\n" << program.text();
    }
    std::string busyLine(const DataProgram& holder) const {
        return "another dominoes (pid " + std::to_string(holder.pid) + ") is using " + data.string();
    }
    int64_t stored(const char* key) const {
        platform::Log quiet;
        return platform::openSqlitePreferences((data / "prefs.sqlite").string(), quiet)->getInt(key, -1);
    }

    fs::path root, data, events;
    int eventsFd = -1;
    std::thread drainer;
    std::atomic<bool> ended{false};
};

// The first program holds the folder to play 3 levels; the second starts
// meanwhile.
TEST_F(DataLock, ASecondProgramStopsAtOnceAndTheFirstKeepsItsWins) {
    DataProgram first(data, root / "first.txt", heldAtStart({"--autoplay", "3"}));
    waitForHolder(first);
    DataProgram second(data, root / "second.txt", {"--autoplay", "1"});
    EXPECT_EQ(second.wait(), 2);
    EXPECT_NE(second.text().find(busyLine(first)), std::string::npos) << second.text();
    release();
    EXPECT_EQ(first.wait(), 0) << first.text();
    EXPECT_NE(first.text().find("3 won, 0 lost"), std::string::npos);
    EXPECT_EQ(stored("level"), 4);
    EXPECT_EQ(stored("appruncount"), 1) << "the refused program did not count a run";
}

// The other order of the writes: the waiting program plays after the first
// has ended, from where the first one left the level.
TEST_F(DataLock, ASecondProgramAskedToWaitPlaysOnFromTheFirstOnesProgress) {
    DataProgram first(data, root / "first.txt", heldAtStart({"--autoplay", "2"}));
    waitForHolder(first);
    DataProgram second(data, root / "second.txt", {"--autoplay", "1", "--wait-for-data", "120"});
    waitForText(second, busyLine(first) + "; waiting up to 120 s");
    release();
    EXPECT_EQ(first.wait(), 0) << first.text();
    EXPECT_EQ(second.wait(), 0) << second.text();
    EXPECT_NE(second.text().find(busyLine(first) + "; waiting up to 120 s"), std::string::npos) << second.text();
    EXPECT_NE(second.text().find("level 3: won"), std::string::npos) << second.text();
    EXPECT_EQ(stored("level"), 4) << "both programs' wins are kept";
    EXPECT_EQ(stored("appruncount"), 2);
}

// A holder paused inside its run keeps the folder: a second program stops
// at once, or after its wait; the holder, resumed, ends its run and keeps it.
TEST_F(DataLock, APausedHolderKeepsTheFolder) {
    DataProgram first(data, root / "first.txt", heldAtStart({"--autoplay", "2"}));
    waitForHolder(first);
    ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
    DataProgram refused(data, root / "refused.txt", {"--autoplay", "1"});
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_NE(refused.text().find(busyLine(first)), std::string::npos) << refused.text();
    const auto start = std::chrono::steady_clock::now();
    DataProgram waited(data, root / "waited.txt", {"--autoplay", "1", "--wait-for-data", "1"});
    EXPECT_EQ(waited.wait(), 2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_NE(waited.text().find(busyLine(first) + " (waited 1 s)"), std::string::npos) << waited.text();
    ASSERT_EQ(::kill(first.pid, SIGCONT), 0);
    release();
    EXPECT_EQ(first.wait(), 0) << first.text();
    EXPECT_NE(first.text().find("2 won, 0 lost"), std::string::npos);
    EXPECT_EQ(stored("level"), 3);
    EXPECT_EQ(stored("appruncount"), 1);
}

}  // namespace
