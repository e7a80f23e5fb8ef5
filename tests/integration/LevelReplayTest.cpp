// Every level's stored solution wins when replayed headless, also nudged by
// the margin to either side; no level after the fifth is won without a turn;
// for a sample, the stored wrong aim loses by the ball timer.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/LevelAttempt.h"
#include "RealGame.h"
#include "app/Runner.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/Detector.h"
#include "game/DominoSetup.h"
#include "game/GameUI.h"
#include "tests/support/JsonFile.h"

namespace {

// One fresh game per try, as the level solver plays it.
AttemptResult play(int level, float turn) {
    RunnerSettings settings = realGameSettings();
    Runner runner(settings);
    const platform::Status started = runner.start(level);
    EXPECT_TRUE(started) << started.error();
    return playAttempt(runner, turn);
}

const char* outcomeName(AttemptResult::Outcome o) {
    switch (o) {
        case AttemptResult::Outcome::Won: return "won";
        case AttemptResult::Outcome::Lost: return "lost";
        case AttemptResult::Outcome::Undecided: return "undecided";
        case AttemptResult::Outcome::Stopped: return "stopped";
    }
    return "?";
}

class LevelReplay : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.json", GetParam());
        scene = testsupport::readJsonFile(std::string(DOM_SOURCE_DIR) + "/assets/scenes/" + name);
        ASSERT_TRUE(scene.is_object() && scene.contains("solution")) << name;
        turn = scene["solution"]["turnDegrees"].get<float>();
        margin = scene["solution"]["margin"].get<float>();
    }
    nlohmann::json scene;
    float turn = 0, margin = 0;
};

TEST_P(LevelReplay, TheSolutionWinsAlsoNudgedByTheMargin) {
    const int level = GetParam();
    EXPECT_GE(margin, 0.25f) << "the documented margin";
    for (float aim : {turn, turn - margin, turn + margin}) {
        const AttemptResult r = play(level, aim);
        EXPECT_EQ(r.outcome, AttemptResult::Outcome::Won)
            << "level " << level << " at " << aim << " degrees: " << outcomeName(r.outcome) << ", " << r.exits
            << " of " << r.dominoes << " out";
    }
}

// The first five may be won by the ball's initial facing; no later level.
class LevelAfterTheFifth : public LevelReplay {};

TEST_P(LevelAfterTheFifth, IsNotWonWithoutATurn) {
    const int level = GetParam();
    EXPECT_NE(play(level, 0).outcome, AttemptResult::Outcome::Won) << "level " << level;
}

// A sample of levels: 1, 7, 13, ..., 49.
class LevelSample : public LevelReplay {};

TEST_P(LevelSample, AWrongAimLosesByTheBallTimer) {
    const int level = GetParam();
    const float miss = scene["solution"]["missTurnDegrees"].get<float>();
    const AttemptResult r = play(level, miss);
    EXPECT_EQ(r.outcome, AttemptResult::Outcome::Lost) << "level " << level;
    EXPECT_TRUE(r.lostByBallTimer) << "level " << level << ": " << r.exits << " out";
    EXPECT_EQ(r.exits, 0);
}

// The detector's volume holds every standing domino, none leaves while the
// level waits, and after the win no domino, fallen or leaning, is left in it.
TEST_P(LevelReplay, TheDetectorHoldsTheStandingDominoesAndNoFallenOne) {
    const int level = GetParam();
    auto dominoesInside = [](engine::World& world) {
        const auto* volume = Detector::instance->getComponent<engine::Collider>();
        int n = 0;
        for (engine::Collider* c : engine::Physics::of(world)->overlapping(*volume))
            n += c->gameObject().compareTag("Dom");
        return n;
    };
    RunnerSettings settings = realGameSettings();
    {
        Runner waiting(settings);
        const platform::Status started = waiting.start(level);
        ASSERT_TRUE(started) << started.error();
        for (int i = 0; i < 180; ++i) waiting.frame();
        ASSERT_TRUE(Detector::instance);
        EXPECT_EQ(Detector::instance->domTriggerExitCount, 0) << "level " << level << ": a standing domino is out";
        EXPECT_EQ(dominoesInside(waiting.world()), Detector::instance->domCount) << "level " << level;
    }
    Runner played(settings);
    const platform::Status started = played.start(level);
    ASSERT_TRUE(started) << started.error();
    ASSERT_EQ(playAttempt(played, turn).outcome, AttemptResult::Outcome::Won) << "level " << level;
    for (int i = 0; i < 180; ++i) played.frame();
    EXPECT_EQ(dominoesInside(played.world()), 0) << "level " << level;
    for (engine::GameObject* dom : played.world().findAllWithTag("Dom"))
        EXPECT_TRUE(DominoSetup::isFallen(dom->transform())) << "level " << level << ": " << dom->name();
}

std::string levelName(const ::testing::TestParamInfo<int>& info) { return "level" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Levels, LevelReplay, ::testing::Range(1, GameUI::maxLevel + 1), levelName);
INSTANTIATE_TEST_SUITE_P(Levels, LevelAfterTheFifth, ::testing::Range(6, GameUI::maxLevel + 1), levelName);
INSTANTIATE_TEST_SUITE_P(Levels, LevelSample, ::testing::Range(1, GameUI::maxLevel + 1, 6), levelName);

}  // namespace
