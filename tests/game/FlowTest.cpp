// Level flow: which scene opens, the four screens, the buttons, the back key
// and the stored level.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "GameTestWorld.h"
#include "game/Detector.h"
#include "game/GameUI.h"
#include "game/InputControls.h"
#include "game/PlayerControl.h"
#include "game/RayCastReflection.h"
#include "game/StartScene.h"
#include "sdk/VEMULocalization.h"

namespace {

using gametest::GameTestWorld;
using nlohmann::json;

// One small level scene for every build index: the screens, the buttons and
// a ball whose behaviours start switched off.
const char* kFlowScene = R"({"name": "flow", "objects": [
  {"name": "Ball", "tag": "Player", "components": [
    {"type": "PlayerControl", "enabled": false, "speed": 5},
    {"type": "InputControls", "enabled": false, "speed": 600},
    {"type": "RayCastReflection", "enabled": false}, {"type": "LineRenderer"}]},
  {"name": "AudiSource", "components": [{"type": "AudioSource"},
    {"type": "AudiSource", "dominoesfalling": "dominoesfalling", "fail": "fail", "complete": "complete"}]},
  {"name": "Detector", "components": [{"type": "Detector"}]},
  {"name": "GameUI", "components": [{"type": "GameUI",
     "TitlePanel": {"ref": "TitlePanel"}, "InGamePanel": {"ref": "InGamePanel"},
     "LevelCompletePanel": {"ref": "LevelCompletePanel"}, "LevelFailPanel": {"ref": "LevelFailPanel"}}],
   "children": [
    {"name": "InGamePanel", "active": false, "components": [{"type": "UIPanel"}]},
    {"name": "TitlePanel", "components": [{"type": "UIPanel"}], "children": [
      {"name": "Shop", "components": [{"type": "UIButton", "label": "Shop!"}]},
      {"name": "Play", "components": [{"type": "UIButton", "label": "Go", "onClick": [
        {"target": {"ref": "GameUI"}, "component": "GameUI", "method": "Play"}]}]}]},
    {"name": "LevelCompletePanel", "active": false, "components": [{"type": "UIPanel"}], "children": [
      {"name": "Next", "components": [{"type": "UIButton", "onClick": [
        {"target": {"ref": "GameUI"}, "component": "GameUI", "method": "Next"}]}]}]},
    {"name": "LevelFailPanel", "active": false, "components": [{"type": "UIPanel"}], "children": [
      {"name": "Retry", "components": [{"type": "UIButton", "onClick": [
        {"target": {"ref": "GameUI"}, "component": "GameUI", "method": "Retry"}]}]},
      {"name": "Home", "components": [{"type": "UIButton", "onClick": [
        {"target": {"ref": "GameUI"}, "component": "GameUI", "method": "Home"}]}]}]}]}]})";

// Runs the real scenes through a world whose build order is written to disk for the test. The
// tests act through button clicks, the back key, or direct calls on GameUI, then read back the
// active build index, the panels, the stored "level" and the static counter GameUI::levelValue.
class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart. The name of a parameterised test
        // contains a slash, so the path can be two directories deep, which create_directories
        // copes with.
        m_dir = std::filesystem::temp_directory_path() /
                ("flow-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before order.load() reads it.
        std::ofstream(m_dir / "start.json") << R"({"name": "start", "objects": [
            {"name": "StartScene", "components": [{"type": "StartScene"}]}]})";
        std::ofstream(m_dir / "flow.json") << kFlowScene;
        json build;
        // The braces make a JSON array of one element, which push_back then extends. With the
        // start scene at index 0, a level's number equals its build index.
        build["scenes"] = {"start.json"};
        for (int i = 1; i <= GameUI::maxLevel; ++i) build["scenes"].push_back("flow.json");
        std::ofstream(m_dir / "build.json") << build.dump();
        engine::BuildOrder order;
        const platform::Status loaded = order.load(m_dir.string());
        // A failure here is fatal, so the test body does not run against a world without scenes.
        ASSERT_TRUE(loaded) << loaded.error();
        game.world().setBuildOrder(order);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Launches the app: the start scene, then the frame that opens the level.
    void launch() {
        // ASSERT returns from this helper only; the calling test carries on after a failed load.
        ASSERT_TRUE(game.world().loadSceneNow(0));
        game.frames(1);
    }
    // Goes straight to a build index without the start scene, so the stored level plays no part in
    // what opens.
    void open(int level) {
        ASSERT_TRUE(game.world().loadSceneNow(level));
        game.frames(1);
    }
    // Looks the instance up at every call, because a click may have loaded another scene since the
    // last one.
    GameUI& ui() {
        EXPECT_TRUE(GameUI::instance);
        return *GameUI::instance;
    }
    bool titleShows() { return ui().TitlePanel->activeSelf(); }
    // True only when all three behaviours are on, so expecting false is met as soon as one is off.
    // The ball is not checked for null: call this only with a level scene loaded, not the start
    // scene.
    bool playerOn() {
        engine::GameObject* ball = game.world().findWithTag("Player");
        return ball->getComponent<PlayerControl>()->enabled() && ball->getComponent<InputControls>()->enabled() &&
               ball->getComponent<RayCastReflection>()->enabled();
    }
    // Takes the object's name, not its caption. The click is handled within the one frame run
    // here, including any scene load it causes, so callers can check the new scene at once.
    void click(const std::string& button) {
        game.world().input().queueClick(button);
        game.frames(1);
    }
    // Declares the win directly on GameUI, with no dominoes or detector involved.
    void win() {
        ui().LevelComplete();
        game.frames(1);
    }

    // Its preferences last for the whole test, so a second launch() behaves as a relaunch that
    // finds what the first one stored.
    GameTestWorld game{false};
    std::filesystem::path m_dir;
};

TEST_F(Flow, FirstLaunchOpensLevelOneOnItsTitleScreen) {
    launch();
    EXPECT_EQ(game.world().activeBuildIndex(), 1);
    EXPECT_TRUE(titleShows());
    EXPECT_FALSE(ui().InGamePanel->activeSelf());
    EXPECT_FALSE(playerOn());
    // Falling back to level one does not write the key.
    EXPECT_FALSE(game.prefs().hasKey("level"));
}

struct StoredLevelCase {
    const char* name;
    // No value means the key is absent, which opens level one silently; a stored 0 also opens
    // level one, but with a warning.
    std::optional<int64_t> stored;
    int opens;
    bool warns;
};

class StoredLevel : public Flow, public ::testing::WithParamInterface<StoredLevelCase> {};

TEST_P(StoredLevel, OpensTheStoredLevelOrLevelOne) {
    const auto& c = GetParam();
    // Must come before launch(), since the start scene picks the level while it runs.
    if (c.stored) game.prefs().setInt("level", *c.stored);
    launch();
    EXPECT_EQ(game.world().activeBuildIndex(), c.opens) << c.name;
    int warnings = 0;
    for (const auto& line : game.log().lines())
        warnings += line.channel == platform::LogChannel::Warning && line.text.find("StartScene") != std::string::npos;
    EXPECT_EQ(warnings, c.warns ? 1 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Levels, StoredLevel,
                         ::testing::Values(StoredLevelCase{"absent", std::nullopt, 1, false},
                                           StoredLevelCase{"six", 6, 6, false},
                                           StoredLevelCase{"last", 53, 53, false},
                                           StoredLevelCase{"zero", 0, 1, true},
                                           StoredLevelCase{"past the last", 54, 1, true},
                                           StoredLevelCase{"negative", -3, 1, true},
                                           StoredLevelCase{"huge", int64_t{1} << 40, 1, true}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "past the last" becomes "past_the_last".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// A button's caption is the table's text for its name in lower case; a
// button whose id the tables lack keeps the scene's caption, after one error
// line.
TEST_F(Flow, ButtonCaptionsComeFromTheTablesOrStayAsTheSceneHasThem) {
    // The table is static, so it is emptied before the test and again at the end to keep this row
    // out of other tests. The row gives only "play", whose scene caption "Go" is replaced; "shop"
    // is left out on purpose.
    VEMULocalization::resetForTests();
    VEMULocalization::m_stringData.emplace();
    VEMULocalization::parseStringData(std::string("play|Play now|开始\n"));
    open(1);
    EXPECT_EQ(game.world().find("Play")->getComponent<engine::UIButton>()->label, "Play now");
    EXPECT_EQ(game.world().find("Shop")->getComponent<engine::UIButton>()->label, "Shop!");
    EXPECT_EQ(game.countLines("VEMUMSG VEMULocalization adver can not find this id shop"), 1);
    VEMULocalization::resetForTests();
}

TEST_F(Flow, PlayShowsTheGameAndSwitchesThePlayerOn) {
    launch();
    click("Play");
    EXPECT_FALSE(titleShows());
    EXPECT_TRUE(ui().InGamePanel->activeSelf());
    EXPECT_TRUE(playerOn());
    EXPECT_EQ(GameUI::levelValue, 1);
}

TEST_F(Flow, NextStoresTheFollowingLevelAndLoadsIt) {
    open(5);
    click("Play");
    win();
    click("Next");
    // The key is absent before this, as open(5) stores nothing; the 6 comes from Next alone.
    EXPECT_EQ(game.world().activeBuildIndex(), 6);
    EXPECT_EQ(game.prefs().getInt("level", -1), 6);
    // A relaunch opens level 6.
    launch();
    EXPECT_EQ(game.world().activeBuildIndex(), 6);
}

TEST_F(Flow, WinningWithoutNextKeepsTheStoredLevel) {
    game.prefs().setInt("level", 5);
    launch();
    click("Play");
    win();
    launch();
    EXPECT_EQ(game.world().activeBuildIndex(), 5);
}

TEST_F(Flow, NextOnTheLastLevelActsAsHome) {
    // Starts above zero so that the 0 expected below proves a reset.
    GameUI::levelValue = 4;
    open(53);
    win();
    click("Next");
    EXPECT_EQ(game.world().activeBuildIndex(), 53);
    EXPECT_EQ(GameUI::levelValue, 0);
    EXPECT_TRUE(titleShows());
    // Nothing is stored, not even 54, which the start scene would turn down.
    EXPECT_FALSE(game.prefs().hasKey("level"));
}

// The title shows while the counter is below 2. It is 1 when level 2 loads, so the title appears;
// the second Play makes it 2, and level 3 opens straight into play.
TEST_F(Flow, TitleShowsOnTheSecondLevelAfterAFreshStartButNotOnTheThird) {
    launch();
    click("Play");  // counter 1
    win();
    click("Next");
    EXPECT_EQ(game.world().activeBuildIndex(), 2);
    EXPECT_TRUE(titleShows());
    EXPECT_FALSE(playerOn());
    click("Play");  // counter 2
    win();
    click("Next");
    EXPECT_EQ(game.world().activeBuildIndex(), 3);
    EXPECT_FALSE(titleShows());
    EXPECT_TRUE(playerOn());
    EXPECT_FALSE(ui().InGamePanel->activeSelf()) << "the in-game panel stays as the scene holds it";
}

// Retry leaves the counter alone: it is still 1 after the reload, below the 2 that skips the
// title.
TEST_F(Flow, RetryAfterTheFirstPlayReloadsWithTheTitle) {
    launch();
    click("Play");
    ui().LevelFail();
    game.frames(1);
    click("Retry");
    EXPECT_EQ(game.world().activeBuildIndex(), 1);
    EXPECT_EQ(GameUI::levelValue, 1);
    EXPECT_TRUE(titleShows());
    EXPECT_FALSE(ui().gameLoose) << "a reload starts undecided";
}

TEST_F(Flow, RetryFromTheSecondPlayOnReloadsIntoPlay) {
    // With 1 the level still opens on its title, so Play can be clicked; that click makes it 2,
    // and the reload skips the title.
    GameUI::levelValue = 1;
    open(4);
    click("Play");
    ui().LevelFail();
    game.frames(1);
    click("Retry");
    EXPECT_EQ(game.world().activeBuildIndex(), 4);
    EXPECT_FALSE(titleShows());
    EXPECT_TRUE(playerOn());
}

TEST_F(Flow, HomeReloadsTheLevelOnItsTitleAndResetsTheCounter) {
    // At 5 the level opens without its title, so the title seen after Home comes from the reset to
    // 0.
    GameUI::levelValue = 5;
    open(7);
    ui().LevelFail();
    game.frames(1);
    click("Home");
    EXPECT_EQ(game.world().activeBuildIndex(), 7);
    EXPECT_EQ(GameUI::levelValue, 0);
    EXPECT_TRUE(titleShows());
    EXPECT_FALSE(playerOn());
}

TEST_F(Flow, BackKeyQuitsFromTheTitle) {
    launch();
    game.world().input().pressBackKey();
    // The key is acted on in the next frame; quitting is only a request recorded by the device,
    // and the level stays loaded.
    game.frames(1);
    EXPECT_TRUE(platform::Services::device().quitRequested());
    EXPECT_EQ(game.world().activeBuildIndex(), 1);
}

TEST_F(Flow, BackKeyRunsHomeDuringPlayAfterAWinAndAfterALoss) {
    for (int outcome = 0; outcome < 3; ++outcome) {
        // Set again in every round because Home zeroes it. Left at 0, the next round would open on
        // the title, where the back key quits instead.
        GameUI::levelValue = 3;
        open(9);
        if (outcome == 1) ui().LevelComplete();
        if (outcome == 2) ui().LevelFail();
        game.world().input().pressBackKey();
        game.frames(1);
        EXPECT_FALSE(platform::Services::device().quitRequested()) << outcome;
        EXPECT_EQ(game.world().activeBuildIndex(), 9) << outcome;
        EXPECT_EQ(GameUI::levelValue, 0) << outcome;
        EXPECT_TRUE(titleShows()) << outcome;
    }
}

TEST_F(Flow, LevelCompleteAndLevelFailShowTheirPanels) {
    launch();
    click("Play");
    ui().LevelComplete();
    // No frame runs between the call and these checks: the flag and panels change inside
    // LevelComplete() itself.
    EXPECT_TRUE(ui().gameWin);
    EXPECT_FALSE(ui().InGamePanel->activeSelf());
    EXPECT_TRUE(ui().LevelCompletePanel->activeSelf());
    EXPECT_EQ(game.countLines("GameComplete"), 1);
    EXPECT_TRUE(game.recorder().sounds.empty()) << "the win sound is the detector's";

    // A fresh scene, so the loss is not declared on a level already won.
    open(2);
    ui().LevelFail();
    EXPECT_TRUE(ui().gameLoose);
    EXPECT_TRUE(ui().LevelFailPanel->activeSelf());
    // The recorder still covers the win above, so one entry also shows that the win added no
    // sound.
    EXPECT_EQ(game.recorder().sounds, std::vector<std::string>{"fail"});
}

}  // namespace
