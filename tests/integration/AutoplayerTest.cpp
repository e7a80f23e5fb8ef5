// The autoplayer's handling of a level it cannot win: three tries with
// Retry, then on to the next level.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Autoplayer.h"
#include "app/Runner.h"

namespace {

struct Clicks : engine::WorldObserver {
    std::vector<std::string> buttons;
    void onButtonClicked(const std::string& name) override { buttons.push_back(name); }
};

TEST(Autoplayer, RetriesALostLevelTwiceThenGoesOn) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("autoplay-" + std::to_string(::getpid()));
    const std::filesystem::path scenes = dir / "scenes";
    std::filesystem::create_directories(scenes);
    const std::string source = std::string(DOM_SOURCE_DIR) + "/assets/scenes/";
    std::filesystem::copy_file(source + "start.json", scenes / "start.json");
    std::filesystem::copy_file(source + "level02.json", scenes / "level02.json");
    // Level 1 with its wrong aim stored as the solution.
    std::ifstream in(source + "level01.json");
    std::stringstream text;
    text << in.rdbuf();
    auto level = nlohmann::ordered_json::parse(text.str());
    level["solution"]["turnDegrees"] = level["solution"]["missTurnDegrees"];
    std::ofstream(scenes / "level01.json") << level.dump();
    std::ofstream(scenes / "build.json") << R"({"scenes": ["start.json", "level01.json", "level02.json"]})";

    RunnerSettings settings;
    settings.assetsDir = dir.string();
    settings.logToStderr = false;
    settings.memoryPreferences = true;
    Runner runner(settings);
    const platform::Status started = runner.start();
    ASSERT_TRUE(started) << started.error();
    Clicks clicks;
    runner.world().addObserver(&clicks);
    std::ostringstream out;
    const AutoplaySummary summary = autoplay(runner, 2, -1, out);
    runner.world().removeObserver(&clicks);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(summary.won, 1);
    EXPECT_EQ(summary.lost, 1);
    std::vector<std::string> lines;
    std::istringstream read(out.str());
    for (std::string l; std::getline(read, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << out.str();
    EXPECT_EQ(lines[0].rfind("level 1: lost in ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("level 2: won in ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "1 won, 1 lost");
    // Play only where the title shows: the first try, and the second (a Retry
    // after the first Play reloads onto the title); from the second Play on,
    // the third try and level 2 open straight into play.
    EXPECT_EQ(clicks.buttons, (std::vector<std::string>{"Play", "Retry", "Play", "Retry", "Next"}));
}

}  // namespace
