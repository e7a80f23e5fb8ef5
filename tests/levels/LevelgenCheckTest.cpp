// levelgen --check on level files at fault: one line naming the level (and
// the losing turn), exit status 1; the game still plays such a level.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/levelgen/Window.h"
#include "tests/support/JsonFile.h"

namespace {

namespace fs = std::filesystem;
using levelgen::Json;

// A copy of the shipped scenes in a folder of its own.
class LevelgenCheck : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so cases running at the same time do
    // not share files, and remove_all clears what an earlier run with the same name left behind.
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("levelgen-check-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // Made first because fs::copy creates the last folder of its target but not the parents
        // above it.
        fs::create_directories(root / "assets");
        fs::copy(fs::path(DOM_SOURCE_DIR) / "assets" / "scenes", root / "assets" / "scenes");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path levelFile(int level) const {
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.json", level);
        return root / "assets" / "scenes" / name;
    }
    Json scene(int level) const { return testsupport::readJsonFile<Json>(levelFile(level).string()); }
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before check() starts levelgen on it.
    void write(int level, const Json& j) const { std::ofstream(levelFile(level)) << j.dump(1); }

    // levelgen's output and exit status for one level.
    std::pair<std::string, int> check(int level) const {
        const std::string command = std::string(DOM_LEVELGEN_EXE) + " --check --jobs 1 --levels " +
                                    std::to_string(level) + " --out " + (root / "assets" / "scenes").string();
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        // A line longer than 511 characters arrives in several pieces, which joining them in out
        // makes whole again.
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        // pclose gives a wait status, not the exit code, so it has to be unpacked. A failed popen
        // or a child killed by a signal ends as -1, which matches neither the 0 nor the 1 the
        // tests expect.
        const int status = pipe ? ::pclose(pipe) : -1;
        return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    fs::path root;
};

TEST_F(LevelgenCheck, ShippedLevelsPass) {
    const auto [out, status] = check(7);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("1 windows hold, 0 do not"), std::string::npos) << out;
}

TEST_F(LevelgenCheck, AMissingOrBrokenWindowIsOneLineNamingTheLevel) {
    struct Case {
        const char* what;
        // Null stands for removing the whole solution object instead of changing something inside
        // it.
        void (*spoil)(Json& solution);
        const char* says;
    };
    // Each entry breaks one rule. Equal ends make a width of 0.00; a turn 0.1 above the lower end
    // cannot be the middle of a window at least 1 degree wide; moving an end by 0.01 leaves it
    // between two steps of the 0.05 grid.
    const Case cases[] = {
        {"no range", [](Json& s) { s.erase("range"); }, "level 7: no winning window stored (solution.range)"},
        {"range of texts", [](Json& s) { s["range"] = Json::array({"a", "b"}); },
         "level 7: no winning window stored (solution.range)"},
        {"no solution", nullptr, "level 7: no solution stored"},
        {"too narrow", [](Json& s) { s["range"] = Json::array({s["turnDegrees"], s["turnDegrees"]}); },
         "is 0.00 degrees wide, narrower than 1.0"},
        {"off centre",
         [](Json& s) { s["turnDegrees"] = s["range"][0].get<double>() + 0.1; },
         "is not the middle of its window"},
        {"off the grid", [](Json& s) { s["range"][0] = s["range"][0].get<double>() - 0.01; }, "off the 0.05 degree grid"},
    };
    const Json shipped = scene(7);
    for (const Case& c : cases) {
        // A fresh copy of the shipped scene per case keeps one fault from carrying over into the
        // next.
        Json spoilt = shipped;
        if (c.spoil) c.spoil(spoilt["solution"]);
        else spoilt.erase("solution");
        write(7, spoilt);
        const auto [out, status] = check(7);
        EXPECT_EQ(status, 1) << c.what;
        std::istringstream lines(out);
        std::string first;
        // Only the first line is searched, so the message has to come before any other output.
        std::getline(lines, first);
        EXPECT_NE(first.find(c.says), std::string::npos) << c.what << ": " << out;
    }
    // Cut-off JSON cannot be made by the loop above, which writes a parsed object back, so the
    // text is written by hand.
    std::ofstream(levelFile(7)) << "{\"solution\": {";
    const auto [out, status] = check(7);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("level 7: its file is not a level scene ("), std::string::npos) << out;
}

// The first domino moved 2 cm across the line: some turns of the stored
// window lose, and levelgen names the first of them.
TEST_F(LevelgenCheck, AWindowWithALosingTurnNamesTheTurn) {
    Json j = scene(12);
    for (Json& object : j["objects"])
        if (object.value("name", "") == "DominoLine") {
            // A reference into j, so the shift by 0.02 changes the scene that is written below.
            Json& position = object["children"][0]["position"];
            position[0] = position[0].get<double>() + 0.02;
        }
    write(12, j);
    const auto [out, status] = check(12);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("level 12: turn "), std::string::npos) << out;
    EXPECT_NE(out.find(" in its window [-27.05, -24.45] loses ("), std::string::npos) << out;
    EXPECT_NE(out.find(" dominoes out at 1/60 s)"), std::string::npos) << out;
}

TEST_F(LevelgenCheck, TheGameStillPlaysALevelWithoutAWindow) {
    Json j = scene(7);
    // Read before the erase, which removes the turn along with the rest of the solution.
    const float turn = j["solution"]["turnDegrees"].get<float>();
    j.erase("solution");
    write(7, j);
    // Plays in this process, without the levelgen executable, and takes the assets folder where
    // check() passes the scenes folder inside it.
    const auto played = levelgen::playTurn((root / "assets").string(), 7, turn, FrameTimes{});
    ASSERT_TRUE(played);
    EXPECT_EQ(played->outcome, AttemptResult::Outcome::Won);
}

}  // namespace
