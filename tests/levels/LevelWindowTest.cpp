// Every shipped level keeps its winning window: the stored turn is the middle
// of a window at least 1 degree wide (3 for the first levels), and every turn
// of it on the 0.05 degree grid wins through the player's drag, at a steady
// 1/60 s and with a phone's varying frame times. One case per level.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "game/GameUI.h"
#include "tools/levelgen/Window.h"
#include "tests/support/JsonFile.h"

namespace {

using levelgen::Json;

const std::string kAssets = std::string(DOM_SOURCE_DIR) + "/assets";

std::string levelFile(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "/scenes/level%02d.json", level);
    return kAssets + name;
}

class LevelWindow : public ::testing::TestWithParam<int> {};

TEST_P(LevelWindow, EveryTurnOfTheStoredWindowWins) {
    const int level = GetParam();
    std::string why;
    const auto window = levelgen::storedWindow(testsupport::readJsonFile<Json>(levelFile(level)), level, why);
    ASSERT_TRUE(window) << why;
    int losses = 0;
    for (int k = window->from; k <= window->to; ++k) {
        const levelgen::TurnCheck check = levelgen::checkTurn(kAssets, level, k);
        if (check.won()) continue;
        ++losses;
        char line[160];
        std::snprintf(line, sizeof line, "level %d: turn %.2f of its window [%.2f, %.2f] loses: ", level,
                      levelgen::gridTurn(k), levelgen::gridTurn(window->from), levelgen::gridTurn(window->to));
        ADD_FAILURE() << line << check.why();
    }
    EXPECT_EQ(losses, 0);
}

std::string levelName(const ::testing::TestParamInfo<int>& info) { return "level" + std::to_string(info.param); }
INSTANTIATE_TEST_SUITE_P(Levels, LevelWindow, ::testing::Range(1, GameUI::maxLevel + 1), levelName);

}  // namespace
