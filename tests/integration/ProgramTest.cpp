// The program `dominoes` as a user runs it: headless autoplay on a fresh data
// folder, a scripted scenario with its events file, and the command line.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct ProgramOutput {
    int status = -1;
    std::string out;
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

// Runs the program with `args` (already quoted); stdout is captured, stderr
// dropped, or with `stderrOnly` stderr captured and stdout dropped. `env` goes
// before the command ("NAME=value ...").
ProgramOutput dominoes(const std::string& args, bool stderrOnly = false, const std::string& env = "") {
    ProgramOutput run;
    const std::string command = env + " '" + DOM_DOMINOES_EXE + "' " + args +
                                (stderrOnly ? " 2>&1 >/dev/null" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("dominoes-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string data() const { return "--data-dir '" + (dir / "data").string() + "'"; }
    std::filesystem::path dir;
};

TEST_F(Program, AutoplayWinsAllLevelsOnAFreshDataFolder) {
    const ProgramOutput run = dominoes("--headless --autoplay 53 " + data());
    const auto lines = run.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "53 won, 0 lost") << run.out;
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(lines.size(), 54u);
    for (int n = 1; n <= 53; ++n) {
        const std::string& line = lines[static_cast<size_t>(n - 1)];
        EXPECT_EQ(line.rfind("level " + std::to_string(n) + ": won in ", 0), 0u) << line;
    }

    // The next launch goes on from the stored level: Next on the last level
    // went Home, so that is level 53 again.
    const ProgramOutput again = dominoes("--headless --autoplay 2 " + data());
    const auto next = again.lines();
    ASSERT_EQ(next.size(), 2u) << again.out;
    EXPECT_EQ(next[0].rfind("level 53: won in ", 0), 0u) << next[0];
    EXPECT_EQ(next[1], "1 won, 0 lost");
}

// The stored solutions win on a screen laid out as a phone held upright too.
TEST_F(Program, AutoplayWinsAllLevelsInAPortraitScreen) {
    const ProgramOutput run = dominoes("--headless --portrait --autoplay 53 " + data());
    const auto lines = run.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "53 won, 0 lost") << run.out;
    EXPECT_EQ(run.status, 0);
}

TEST_F(Program, AScriptPlaysTheFirstLevelAndRecordsItsEvents) {
    const auto script = dir / "play.jsonl";
    std::ofstream(script) << "# level 1 faces its line: a tap is a shot\n"
                             "{\"wait\": 3}\n"
                             "{\"click\": \"Play\"}\n"
                             "{\"pointer\": \"down\", \"x\": 0.5, \"y\": 0.1}\n"
                             "{\"pointer\": \"up\", \"x\": 0.5, \"y\": 0.1}\n"
                             "{\"wait\": 420}\n"
                             "{\"pointer\": \"down\", \"x\": 0.65, \"y\": 0.36}\n"
                             "{\"pointer\": \"up\", \"x\": 0.65, \"y\": 0.36}\n"
                             "{\"wait\": 2}\n"
                             "{\"key\": \"back\"}\n"
                             "{\"wait\": 5}\n";
    const auto events = dir / "events.jsonl";
    const ProgramOutput run = dominoes("--headless --script '" + script.string() + "' --events-out '" + events.string() + "' " +
                             data());
    EXPECT_EQ(run.status, 0);
    std::ifstream in(events);
    std::vector<nlohmann::json> all;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        ASSERT_TRUE(j.contains("frame") && j.contains("kind")) << line;
        all.push_back(j);
    }
    auto find = [&](const std::function<bool(const nlohmann::json&)>& match) {
        for (size_t i = 0; i < all.size(); ++i)
            if (match(all[i])) return static_cast<int>(i);
        return -1;
    };
    const int start = find([](auto& e) { return e["kind"] == "scene" && e["buildIndex"] == 0; });
    const int level1 = find([](auto& e) { return e["kind"] == "scene" && e["buildIndex"] == 1; });
    const int play = find([](auto& e) { return e["kind"] == "click" && e["button"] == "Play"; });
    const int title =
        find([](auto& e) { return e["kind"] == "active" && e["name"] == "TitlePanel" && e["active"] == false; });
    const int falling = find([](auto& e) { return e["kind"] == "sound" && e["clip"] == "dominoesfalling"; });
    const int won = find([](auto& e) { return e["kind"] == "outcome" && e["level"] == 1 && e["result"] == "won"; });
    const int complete = find([](auto& e) { return e["kind"] == "log" && e["text"] == "GameComplete"; });
    const int next = find([](auto& e) { return e["kind"] == "click" && e["button"] == "Next"; });
    const int pref = find([](auto& e) { return e["kind"] == "pref" && e["key"] == "level" && e["value"] == 2; });
    const int level2 = find([](auto& e) { return e["kind"] == "scene" && e["buildIndex"] == 2; });
    // The SDK's start-up lines (log, pref, native) come while the start scene loads.
    EXPECT_GE(start, 0);
    EXPECT_EQ(start, find([](auto& e) { return e["kind"] == "scene"; }));
    EXPECT_GT(level1, start);
    EXPECT_GT(play, level1);
    EXPECT_GT(title, play);
    EXPECT_GT(falling, title);
    EXPECT_GT(complete, falling);
    EXPECT_GT(won, falling);
    EXPECT_GT(next, won) << "the press on the Next button clicked it";
    EXPECT_GT(pref, next);
    EXPECT_GT(level2, pref);
    // The back key on level 2's title screen quit: nothing after it loads.
    EXPECT_EQ(find([](auto& e) { return e["kind"] == "scene" && e["buildIndex"] == 3; }), -1);
}

// The title screen's About button opens the SDK's about panel; its buttons
// reach the device (the URL opener, a stand-in on PATH here) and the native
// side, whose calls the events file records.
TEST_F(Program, TheAboutPanelOfTheTitleScreenMakesItsCalls) {
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = dir / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const auto script = dir / "about.jsonl";
    std::ofstream(script) << "{\"wait\": 3}\n{\"click\": \"Privacy\"}\n{\"click\": \"About\"}\n"
                             "{\"click\": \"Privacy\"}\n{\"click\": \"Feedback\"}\n{\"click\": \"Share\"}\n"
                             "{\"click\": \"Close\"}\n{\"click\": \"Feedback\"}\n{\"wait\": 2}\n";
    const auto events = dir / "events.jsonl";
    const std::string path = "PATH='" + bin.string() + ":/usr/bin:/bin' ";
    ProgramOutput run;
    {
        // The program is started through the shell with its own PATH.
        const std::string command = path + "'" + DOM_DOMINOES_EXE + "' --headless --lang zh --script '" +
                                    script.string() + "' --events-out '" + events.string() + "' " + data() +
                                    " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (fread(buffer, 1, sizeof buffer, pipe) > 0) {
        }
        run.status = pclose(pipe);
    }
    EXPECT_EQ(run.status, 0);

    std::vector<std::string> seen;  // clicks, panel switches and the panel's native calls, in order
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) {
        const auto e = nlohmann::json::parse(line);
        if (e["kind"] == "click") seen.push_back("click " + e["button"].get<std::string>());
        if (e["kind"] == "active" && e["name"] == "AboutPanel") seen.push_back(e["active"] ? "open" : "closed");
        if (e["kind"] == "native" && (e["method"] == "mailString" || e["method"] == "shareString"))
            seen.push_back(e["method"].get<std::string>() + " " + e["args"].dump());
        EXPECT_FALSE(e["kind"] == "log" && e["text"].get<std::string>().find("unknown component") != std::string::npos)
            << line;
    }
    // The clicks on the hidden panel's buttons (before About, after Close) do nothing.
    const std::vector<std::string> expected = {
        "click About",
        "open",
        "click Privacy",
        "click Feedback",
        R"x(mailString [null,"feedback@dravix.example","意见反馈","多米诺骨牌 1.0.0 (com.dravix.dominoes)"])x",
        "click Share",
        R"(shareString [null,"Dominoes","Knock them all down: 53 domino puzzles. https://dravix.example/dominoes"])",
        "click Close",
        "closed",
    };
    EXPECT_EQ(seen, expected);
    // The opener runs on its own: the program does not wait for it.
    for (int i = 0; i < 200 && !(std::filesystem::exists(opened) && std::filesystem::file_size(opened) > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream urls(opened);
    std::string url, more;
    std::getline(urls, url);
    EXPECT_EQ(url, "https://dravix.example/privacy");
    EXPECT_FALSE(std::getline(urls, more)) << "opened twice: " << more;
}

// Every example line of docs/events.md (its ```json blocks) is a line that
// examples/lose-level-3.jsonl writes on a fresh data folder, `frame` aside.
TEST_F(Program, TheEventExamplesInTheDocsAreLinesARunWrites) {
    const auto events = dir / "events.jsonl";
    const ProgramOutput run = dominoes("--headless --script '" + std::string(DOM_SOURCE_DIR) +
                                    "/examples/lose-level-3.jsonl' --events-out '" + events.string() + "' " + data());
    ASSERT_EQ(run.status, 0);
    auto withoutFrame = [](const std::string& line) {
        nlohmann::ordered_json e = nlohmann::ordered_json::parse(line, nullptr, false);
        if (e.is_object()) e.erase("frame");
        return e.dump();
    };
    std::set<std::string> written;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) written.insert(withoutFrame(line));

    std::ifstream doc(std::string(DOM_SOURCE_DIR) + "/docs/events.md");
    int examples = 0;
    bool inside = false;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("```", 0) == 0) {
            inside = !inside && line == "```json";
            continue;
        }
        if (!inside || line.empty()) continue;
        ++examples;
        EXPECT_TRUE(written.count(withoutFrame(line))) << "docs/events.md: no such line in the run: " << line;
    }
    EXPECT_GE(examples, 10);
}

// The README's option list is the block under "## Command-line options".
std::string readmeOptionBlock() {
    std::ifstream in(std::string(DOM_SOURCE_DIR) + "/README.md");
    std::string block;
    bool section = false, inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## Command-line options", 0) == 0) section = true;
        if (!section || line.rfind("```", 0) != 0) {
            if (inside) block += line + "\n";
            continue;
        }
        if (inside) return block;
        inside = true;
    }
    return "";
}

TEST_F(Program, CommandLine) {
    const ProgramOutput help = dominoes("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--autoplay N"), std::string::npos);
    EXPECT_EQ(readmeOptionBlock(), help.out) << "README.md's option list differs from --help: scripts/readme-options";
    const ProgramOutput version = dominoes("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("dominoes ", 0), 0u) << version.out;
    EXPECT_EQ(dominoes("--no-such-option").status, 2);
    EXPECT_EQ(dominoes("--headless --frames x").status, 2);
    EXPECT_EQ(dominoes("--headless --lang fr").status, 2);
    EXPECT_EQ(dominoes("--headless --window=540").status, 2);
    // A bad argument is one line on stderr, nothing on stdout.
    const ProgramOutput bad = dominoes("--headless --lang=fr", true);
    EXPECT_EQ(bad.status, 2);
    ASSERT_EQ(bad.lines().size(), 1u) << bad.out;
    EXPECT_NE(bad.out.find("--lang"), std::string::npos) << bad.out;

    std::ofstream(dir / "bad.jsonl") << "{\"wait\": 1}\n{\"jump\": true}\n";
    EXPECT_EQ(dominoes("--headless --script '" + (dir / "bad.jsonl").string() + "' " + data()).status, 2);

    // --frames stops an autoplay too, with the tally so far.
    const ProgramOutput cut = dominoes("--headless --autoplay 53 --frames 100 " + data());
    EXPECT_EQ(cut.lines(), std::vector<std::string>{"0 won, 0 lost"}) << cut.out;

    // A plain headless run ends after its frames.
    EXPECT_EQ(dominoes("--headless --frames 30 " + data()).status, 0);
}

// The terminal shows warnings and errors; the ordinary lines (the SDK's and
// the game's own, its domino counts among them) go only to the log file in
// the data folder, which keeps every line (and the previous run's file).
// --verbose shows everything.
TEST_F(Program, QuietTerminalWholeLogInTheDataFolder) {
    const std::string sdkLine = "[ordinary] VEMUMSG VEMUManager adver VEMUManager init";
    const ProgramOutput quiet = dominoes("--headless --autoplay 1 " + data(), true);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find("[ordinary]"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("[error] VEMUMSG"), std::string::npos) << "the SDK's errors";

    std::ifstream in(dir / "data" / "dominoes.log");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(log.find(sdkLine), std::string::npos);
    EXPECT_NE(log.find("[ordinary] GameComplete"), std::string::npos);

    const ProgramOutput verbose = dominoes("--headless --autoplay 1 --verbose " + data(), true);
    EXPECT_NE(verbose.out.find(sdkLine), std::string::npos);
    EXPECT_NE(verbose.out.find("[ordinary] GameComplete"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "dominoes.previous.log"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "native_calls.previous.jsonl"));

    // A log file that cannot be made is one warning; the run goes on, and
    // ends with status 1 as the log was not kept. (Folders in the way: the
    // current one cannot move over a full previous one.)
    std::filesystem::create_directories(dir / "blocked" / "dominoes.log");
    std::filesystem::create_directories(dir / "blocked" / "dominoes.previous.log" / "full");
    const ProgramOutput blocked = dominoes("--headless --frames 1 --data-dir '" + (dir / "blocked").string() + "'", true);
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.out.find("[warning] log: cannot write "), std::string::npos) << blocked.out;
}

// The window, sound and GL libraries live in the window module: a headless
// run (and --help) never loads them, nor libcurl before a request, and a
// window without the module says why in one line and touches no data.
// Without a sound device a window run says so in one line: ALSA's own lines
// (eight for a missing card) stay off the terminal. An empty ALSA
// configuration makes the device missing on any machine.
TEST_F(Program, AMissingSoundDeviceIsOneLine) {
    std::ofstream(dir / "alsa.conf").flush();
    // (ALSA's library, given an empty configuration, keeps what it allocated:
    // not ours to free, so the leak check is off for this run.)
    const ProgramOutput run = dominoes("--frames 3 " + data(), true,
                                    "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa "
                                    "ALSA_CONFIG_PATH='" +
                                        (dir / "alsa.conf").string() + "'");
    if (run.out.find("cannot open an OpenGL") != std::string::npos ||
        run.out.find("cannot load the window module") != std::string::npos)
        GTEST_SKIP() << run.out;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("ALSA lib"), std::string::npos) << run.out;
    size_t lines = 0;
    for (const std::string& line : run.lines()) lines += line.find("no sound device") != std::string::npos;
    EXPECT_EQ(lines, 1u) << run.out;
}

TEST_F(Program, HeadlessLoadsNoWindowLibrary) {
    for (const std::string& args : {"--headless --frames 1 " + data(), std::string("--help")}) {
        const ProgramOutput run = dominoes(args, true, "LD_DEBUG=libs");
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_NE(run.out.find("calling init"), std::string::npos) << "no loader trace for " << args;
        // libcurl (and the TLS libraries under it) waits for the first request.
        for (const char* library : {"libSDL2", "libOpenGL", "libGL", "libimgui", "libasound", "libpulse", "libX11",
                                    "libwayland", "dominoes-window", "libcurl", "libgnutls"})
            EXPECT_EQ(run.out.find(library), std::string::npos) << library << " loaded by " << args;
    }

    const std::filesystem::path untouched = dir / "window-data";
    const ProgramOutput window = dominoes("--frames 1 --data-dir '" + untouched.string() + "'", true,
                                       "DOMINOES_WINDOW_MODULE=/nonexistent/module.so");
    EXPECT_EQ(window.status, 1);
    EXPECT_NE(window.out.find("dominoes: cannot load the window module: /nonexistent/module.so"), std::string::npos)
        << window.out;
    EXPECT_FALSE(std::filesystem::exists(untouched)) << "the failed window wrote its data folder";
}

TEST_F(Program, AnEventsFileThatCannotBeOpenedIsOneLineAndStatusTwo) {
    std::filesystem::create_directories(dir / "folder");
    const std::pair<std::string, std::string> cases[] = {
        {(dir / "missing" / "events.jsonl").string(), "No such file or directory"},
        {(dir / "folder").string(), "Is a directory"},
    };
    for (const auto& [path, cause] : cases) {
        const ProgramOutput run = dominoes("--headless --frames 5 --events-out '" + path + "' " + data(), true);
        EXPECT_EQ(run.status, 2) << path;
        EXPECT_EQ(run.lines(), std::vector<std::string>{"dominoes: cannot open the events file " + path + ": " + cause})
            << run.out;
    }
}

}  // namespace
