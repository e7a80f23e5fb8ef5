// The shipped end-of-level policy in a whole headless run: twelve levels
// autoplayed from a fresh data folder show the interstitial exactly at the
// level ends the shipped values give, and the analytics events of those
// level ends come in the order enter, success, arrive, trigger.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// With the shipped values (lowest level 2, interval 2, a cooling time of 5 s
// that the two levels between shows cover: an autoplayed level takes 3 to 6
// s; ads that fill), level 1 is below the lowest level, level 2 shows, level
// 3 counts down and level 4 shows again, and so on.
const std::set<int> kExpectedShows = {2, 4, 6, 8, 10, 12};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct GameRun {
    std::vector<json> events;
    int status = -1;
};

GameRun runGame(const fs::path& dir, int levels, const std::string& extra = "") {
    const fs::path data = dir / "data";
    const fs::path eventsFile = dir / "events.jsonl";
    fs::create_directories(data);
    const std::string command = quoted(DOM_DOMINOES_EXE) + " --headless --autoplay " + std::to_string(levels) +
                                extra + " --data-dir " + quoted(data.string()) + " --events-out " +
                                quoted(eventsFile.string()) + " --assets " + quoted(DOM_SOURCE_DIR "/assets") +
                                " >" + quoted((dir / "stdout.txt").string()) + " 2>&1";
    GameRun run;
    run.status = std::system(command.c_str());
    std::ifstream in(eventsFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) run.events.push_back(json::parse(line));
    return run;
}

// The analytics event name of a native reportEvent call, or "".
std::string reportedEvent(const json& e) {
    if (e.value("kind", "") != "native" || e.value("method", "") != "reportEvent") return "";
    const json& args = e["args"];
    return args.is_array() && args.size() == 4 && args[2].is_string() ? args[2].get<std::string>() : "";
}

class PolicyRun : public ::testing::Test {
protected:
    PolicyRun() : dir(fs::temp_directory_path() / ("policy-run-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~PolicyRun() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(PolicyRun, ShippedPolicyShowsTheInterstitialAtTheExpectedLevelEnds) {
    // The expectation above follows from these shipped values.
    std::ifstream shipped(DOM_SOURCE_DIR "/assets/streaming/gbcfg.json");
    const json gbcfg = json::parse(shipped);
    EXPECT_EQ(gbcfg.value("advertparam_levelend_it_lowerlevel", json()).dump(), "\"2\"");
    EXPECT_EQ(gbcfg.value("advertparam_levelend_it_levelinterval", json()).dump(), "\"2\"");
    EXPECT_EQ(gbcfg.value("advertparam_levelend_it_levelcoolingtime", json()).dump(), "\"5\"");

    const GameRun run = runGame(dir, 12);
    ASSERT_EQ(run.status, 0) << "see " << (dir / "stdout.txt");
    ASSERT_FALSE(run.events.empty());

    // Where in the run each level's events and each interstitial show are.
    std::map<std::string, size_t> firstIndex;
    std::map<int, int> showsAfterLevel;  // level whose win preceded the show -> shows
    std::set<int> won, triggered;
    int lastWon = 0;
    for (size_t i = 0; i < run.events.size(); ++i) {
        const json& e = run.events[i];
        const std::string name = reportedEvent(e);
        if (!name.empty()) {
            const std::string key = name == "iner_arrive" || name == "iner_trigger"
                                        ? name + "@" + std::to_string(lastWon)
                                        : name;
            firstIndex.emplace(key, i);
            if (name.size() > 13 && name.rfind("level", 0) == 0 && name.compare(name.size() - 8, 8, "_success") == 0) {
                lastWon = std::stoi(name.substr(5, name.size() - 13));
                won.insert(lastWon);
            }
            if (name == "iner_trigger") triggered.insert(lastWon);
        }
        if (e.value("kind", "") == "ad" && e.value("event", "") == "show" && e.value("format", "") == "interstitial")
            ++showsAfterLevel[lastWon];
    }

    for (int n = 1; n <= 12; ++n) EXPECT_TRUE(won.count(n)) << "level " << n << " was not won";
    EXPECT_EQ(triggered, kExpectedShows);
    std::set<int> shownAfter;
    for (const auto& [level, count] : showsAfterLevel) {
        EXPECT_EQ(count, 1) << "interstitials after level " << level;
        shownAfter.insert(level);
    }
    EXPECT_EQ(shownAfter, kExpectedShows);

    for (int n : kExpectedShows) {
        const std::string level = "level" + std::to_string(n);
        const std::vector<std::string> order = {level + "_enter", level + "_success",
                                                "iner_arrive@" + std::to_string(n),
                                                "iner_trigger@" + std::to_string(n)};
        for (size_t k = 0; k < order.size(); ++k) {
            ASSERT_TRUE(firstIndex.count(order[k])) << order[k];
            if (k > 0) {
                EXPECT_LT(firstIndex[order[k - 1]], firstIndex[order[k]]) << order[k - 1] << " / " << order[k];
            }
        }
    }
}

// The "adpolicy" line of each level end says what the policy's own log lines
// say, level by level, in a run with a loss in the middle: the decision is
// rebuilt here from the log lines alone and compared with each line.
TEST_F(PolicyRun, EachLevelEndsAdpolicyLineAgreesWithThePolicyLogLines) {
    const GameRun run = runGame(dir, 12, " --autoplay-miss 6");
    ASSERT_EQ(run.status, 0) << "see " << (dir / "stdout.txt");

    const std::regex ended("VEMUMSG VEMUManager adver level(success|failure) level (\\d+) duration \\d+ ifShowAd (True|False)");
    const std::regex params("VEMUMSG VEMUManager adver showOrLoadAdvertmentByParam advert param lowerlevel (-?\\d+) "
                            "levelinterval (-?\\d+) level (\\d+) placement levelend_it");
    const std::regex remaining("VEMUMSG VEMUManager adver showOrLoadAdvertmentByParam interval is (-?\\d+)");
    const std::regex cooled("VEMUMSG VEMUManager adver ifAdvertShowCooled elapse (\\d+) seconds coolingtime (\\d+)");
    struct Derived {
        int level = -1;
        std::string reason;
        int interval = 0, remaining = 0;
    } d;
    std::vector<std::string> decisions;  // "level reason", from the adpolicy lines
    for (const json& e : run.events) {
        const std::string kind = e.value("kind", "");
        std::smatch m;
        if (kind == "log") {
            const std::string text = e.value("text", "");
            if (std::regex_match(text, m, ended)) {
                d = Derived();
                d.level = std::stoi(m[2]);
                d.reason = m[3] == "False" ? "loss" : "";
            } else if (std::regex_match(text, m, params)) {
                d.interval = std::stoi(m[2]);
                EXPECT_EQ(std::stoi(m[3]), d.level);
                if (d.level < std::stoi(m[1])) d.reason = "lowest_level";
            } else if (std::regex_match(text, m, remaining)) {
                d.remaining = std::stoi(m[1]);
                if (d.remaining > 0) d.reason = "interval";
            } else if (std::regex_match(text, m, cooled)) {
                if (std::stoi(m[1]) <= std::stoi(m[2])) d.reason = "cooling";
            }
        } else if (kind == "native") {
            const std::string name = reportedEvent(e);
            if (name == "iner_trigger") d.reason = "shown";
            if (name == "ADSHOW_levelend_it_load" && d.reason.empty()) d.reason = "not_ready";
        } else if (kind == "adpolicy") {
            SCOPED_TRACE("level " + std::to_string(d.level));
            EXPECT_EQ(e["level"], d.level);
            EXPECT_EQ(e["reason"], d.reason);
            EXPECT_EQ(e["shown"], d.reason == "shown");
            // The countdown each decision leaves, as the log lines give it.
            int after = e["countdownBefore"].get<int>();
            if (d.reason == "shown") after = d.interval;
            if (d.reason == "interval" || d.reason == "not_ready") after = d.remaining;
            if (d.reason == "cooling") after = 1;
            EXPECT_EQ(e["countdownAfter"], after);
            decisions.push_back(std::to_string(d.level) + " " + d.reason);
            d = Derived();
        }
    }
    // The shipped values with a loss at level 6 (retried and won): the loss
    // leaves the countdown, so the shows stay at every second level.
    const std::vector<std::string> expected = {"1 lowest_level", "2 shown", "3 interval", "4 shown", "5 interval",
                                               "6 loss",         "6 shown", "7 interval", "8 shown", "9 interval",
                                               "10 shown",       "11 interval", "12 shown"};
    EXPECT_EQ(decisions, expected);
}

}  // namespace
