// Two programs on one data folder: the second one never writes beside the
// first. It stops at once with one line naming the holder (exit 2), or, with
// --wait-for-data, waits until the first has ended and then plays on from
// the first one's progress. A paused (SIGSTOP) holder keeps the folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
struct Program {
    pid_t pid = -1;
    bool running = false;
    fs::path output;

    Program(const fs::path& data, const fs::path& output, std::vector<std::string> args) : output(output) {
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
    ~Program() {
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
    void TearDown() override { fs::remove_all(root); }

    // Waits until `program` holds the folder: its pid is in the lock file.
    void waitForHolder(const Program& program) {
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
    std::string busyLine(const Program& holder) const {
        return "another dominoes (pid " + std::to_string(holder.pid) + ") is using " + data.string();
    }
    int64_t stored(const char* key) const {
        platform::Log quiet;
        return platform::openSqlitePreferences((data / "prefs.sqlite").string(), quiet)->getInt(key, -1);
    }

    fs::path root, data;
};

// The first program plays 3 levels; the second starts while it plays.
TEST_F(DataLock, ASecondProgramStopsAtOnceAndTheFirstKeepsItsWins) {
    Program first(data, root / "first.txt", {"--autoplay", "3"});
    waitForHolder(first);
    Program second(data, root / "second.txt", {"--autoplay", "1"});
    EXPECT_EQ(second.wait(), 2);
    EXPECT_NE(second.text().find(busyLine(first)), std::string::npos) << second.text();
    EXPECT_EQ(first.wait(), 0) << first.text();
    EXPECT_NE(first.text().find("3 won, 0 lost"), std::string::npos);
    EXPECT_EQ(stored("level"), 4);
    EXPECT_EQ(stored("appruncount"), 1) << "the refused program did not count a run";
}

// The other order of the writes: the waiting program plays after the first
// has ended, from where the first one left the level.
TEST_F(DataLock, ASecondProgramAskedToWaitPlaysOnFromTheFirstOnesProgress) {
    Program first(data, root / "first.txt", {"--autoplay", "2"});
    waitForHolder(first);
    Program second(data, root / "second.txt", {"--autoplay", "1", "--wait-for-data", "120"});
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
    Program first(data, root / "first.txt", {"--autoplay", "2"});
    waitForHolder(first);
    ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
    Program refused(data, root / "refused.txt", {"--autoplay", "1"});
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_NE(refused.text().find(busyLine(first)), std::string::npos) << refused.text();
    const auto start = std::chrono::steady_clock::now();
    Program waited(data, root / "waited.txt", {"--autoplay", "1", "--wait-for-data", "1"});
    EXPECT_EQ(waited.wait(), 2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_NE(waited.text().find(busyLine(first) + " (waited 1 s)"), std::string::npos) << waited.text();
    ASSERT_EQ(::kill(first.pid, SIGCONT), 0);
    EXPECT_EQ(first.wait(), 0) << first.text();
    EXPECT_NE(first.text().find("2 won, 0 lost"), std::string::npos);
    EXPECT_EQ(stored("level"), 3);
    EXPECT_EQ(stored("appruncount"), 1);
}

}  // namespace
