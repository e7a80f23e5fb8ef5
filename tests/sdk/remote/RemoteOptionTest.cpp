// `dominoes --remote-config URL` against a loopback configuration server.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "LoopbackServer.h"

namespace remotetest {
namespace {

#ifdef DOM_DOMINOES_BINARY
// An exit code of -1 means the program could not be launched or did not exit normally.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs the program with `arguments` (no shell quoting needed: test paths only).
ProgramRun runProgram(const std::string& arguments) {
    ProgramRun run;
    // Standard error is merged into standard output, so the tests can search both in one string.
    std::string command = std::string(DOM_DOMINOES_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // The pipe has been read to its end by now, so the child cannot be stuck on a full pipe.
    // pclose returns a wait status rather than the exit code, hence the macros below.
    int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Builds a private assets and data folder for each test and hands their paths to the program
// through common().
class RemoteOption : public ::testing::Test {
protected:
    RemoteOption()
        : m_dir(std::filesystem::temp_directory_path() / ("remote-option-" + std::to_string(::getpid()))) {
        // The process id keeps parallel test processes apart, but tests within one process share
        // the name, so leftovers are removed first.
        std::filesystem::remove_all(m_dir);
        // The shipped configuration and texts, and a start scene that holds
        // only the SDK's bootstrap object.
        const std::filesystem::path assets = m_dir / "assets";
        // The recursive copies below create only the last folder of their target path, so the
        // parent must exist.
        std::filesystem::create_directories(assets);
        for (const char* folder : {"streaming", "resources", "sounds"})
            std::filesystem::copy(std::filesystem::path(DOM_SOURCE_DIR) / "assets" / folder, assets / folder,
                                  std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(assets / "scenes");
        std::ofstream(assets / "scenes" / "build.json") << R"({"scenes": ["start.json"]})";
        std::ofstream(assets / "scenes" / "start.json")
            << R"({"name": "start", "objects": [{"name": "AdsManager", "components": [{"type": "AdsManager"}]}]})";
        std::filesystem::create_directories(m_dir / "data");
    }
    ~RemoteOption() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Two frames bound the run, so the program ends by itself and runProgram() can read to the end
    // of its output.
    std::string common() const {
        return "--headless --verbose --frames 2 --data-dir " + (m_dir / "data").string() + " --assets " +
               (m_dir / "assets").string();
    }
    std::filesystem::path m_dir;
};

TEST_F(RemoteOption, RunsTheGlobalRefreshOnceAfterStartup) {
    LoopbackServer server;
    const std::string gb = R"({"appname":"Remote","appdesc":"d","channel":"remote-test","debug":false})";
    server.reply("/appserver/index.php/GetGBConfig", {200, gb});
    // The second request fails on purpose, so one run shows both a logged configuration body and a
    // logged HTTP error.
    server.reply("/appserver/index.php/GetADConfig", {404, ""});

    ProgramRun run = runProgram(common() + " --remote-config " + server.base());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto received = server.received();
    // Stops the test here on a wrong count, because the next lines index both entries.
    ASSERT_EQ(received.size(), 2u) << run.output;
    EXPECT_EQ(received[0].path, "/appserver/index.php/GetGBConfig");
    EXPECT_EQ(received[1].path, "/appserver/index.php/GetADConfig");
    EXPECT_NE(run.output.find("VEMUMSG VEMUManager adver get remote config " + gb), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("VEMUMSG AdvertManager get remote config netRequest error HTTP/1.1 404"),
              std::string::npos)
        << run.output;

    // Without the option the game asks the server nothing.
    ProgramRun plain = runProgram(common());
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
    // The server keeps its list across both runs, so a total still at 2 means the second run added
    // no request.
    EXPECT_EQ(server.received().size(), 2u);
}

// No server is started, as the refusal should follow from the ftp scheme alone. Exit code 2 also
// differs from the -1 of a failed launch, and the message check ties it to this option.
TEST_F(RemoteOption, RefusesAnAddressThatIsNotHttp) {
    ProgramRun run = runProgram(common() + " --remote-config ftp://127.0.0.1/");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("--remote-config needs an http:// or https:// address"), std::string::npos)
        << run.output;
}
#endif

}  // namespace
}  // namespace remotetest
