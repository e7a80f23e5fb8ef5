// The level's outcome: exits of "Dom" colliders from the detector volume and
// the two timers.
#include <gtest/gtest.h>

#include "GameTestWorld.h"
#include "game/AudiSource.h"
#include "game/Detector.h"
#include "game/GameUI.h"

namespace {

using gametest::GameTestWorld;

// Frames of 1/16 s keep the timers exact in binary floats.
constexpr float kTick = 0.0625f;

// The world has no physics, so no exit happens by itself: each one is a direct call of the
// detector's handler through exit(). The pointers refer to objects owned by the world inside game.
class Outcome : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GameObject& audio = game.world().createObject("AudiSource");
        audio.addComponent<engine::AudioSource>();
        auto& a = audio.addComponent<AudiSource>();
        a.dominoesfalling = "dominoesfalling";
        a.fail = "fail";
        a.complete = "complete";
        engine::GameObject& uiObject = game.world().createObject("GameUI");
        ui = &uiObject.addComponent<GameUI>();
        panel = &game.world().createObject("LevelCompletePanel");
        panel->setActive(false);
        ui->LevelCompletePanel = engine::Ref<engine::GameObject>(panel);
        for (int i = 0; i < 10; ++i)
            dominoes.push_back(&game.box("Domino " + std::to_string(i), "Dom", {0, 0.5f, float(i)}, {1, 1, 0.2f}));
        // An eleventh box with the same tag, but inactive: the detector must leave it out and
        // count 10.
        engine::GameObject& inactive = game.box("Spare", "Dom", {5, 0.5f, 0}, {1, 1, 0.2f});
        inactive.setActive(false);
        // Created after the dominoes, and the single frame that follows runs its start, which does
        // the counting. Dominoes added later would not be part of domCount.
        detector = &game.world().createObject("Detector").addComponent<Detector>();
        game.frames(1, kTick);
    }
    // The index must be 0 to 9. The same domino may leave more than once, as the test of exits
    // after a win does.
    void exit(int i) { detector->onTriggerExit(*dominoes[static_cast<size_t>(i)]->getComponent<engine::Collider>()); }
    void ticks(int n) { game.frames(n, kTick); }
    int count(const std::string& clip) {
        return static_cast<int>(std::count(game.recorder().sounds.begin(), game.recorder().sounds.end(), clip));
    }

    GameTestWorld game{false};
    GameUI* ui = nullptr;
    engine::GameObject* panel = nullptr;
    Detector* detector = nullptr;
    std::vector<engine::GameObject*> dominoes;
};

TEST_F(Outcome, CountsTheActiveDominoesAtItsStart) { EXPECT_EQ(detector->domCount, 10); }

TEST_F(Outcome, TheLastExitWinsThenPlaysTheWinSound) {
    // Looks at the state at the very moment the win sound starts; checks made after exit(9) could
    // not tell which came first.
    struct Order : engine::WorldObserver {
        bool panelShownBeforeSound = false;
        engine::GameObject* panel = nullptr;
        void onSoundPlayed(const std::string& clip, engine::GameObject&) override {
            if (clip == "complete") panelShownBeforeSound = panel->activeSelf() && GameUI::instance->gameWin;
        }
    } order;
    order.panel = panel;
    game.world().addObserver(&order);
    for (int i = 0; i < 9; ++i) exit(i);
    EXPECT_FALSE(ui->gameWin);
    // The tenth exit brings the count up to domCount, 10, and wins; nine were not enough.
    exit(9);
    // The observer is a local variable, so it has to be removed before the test returns and the
    // world is destroyed.
    game.world().removeObserver(&order);
    EXPECT_TRUE(ui->gameWin);
    EXPECT_TRUE(order.panelShownBeforeSound);
    EXPECT_EQ(count("dominoesfalling"), 10);
    EXPECT_EQ(game.recorder().sounds.back(), "complete");
    // The count before each exit, as a plain number, then the win line
    // (the SDK's own "VEMUMSG" lines of the level reports aside).
    std::vector<std::string> lines = game.log().texts();
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    std::erase_if(lines, [](const std::string& line) { return line.rfind("VEMUMSG ", 0) == 0; });
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(std::to_string(i));
    expected.push_back("GameComplete");
    EXPECT_EQ(lines, expected);
    // 100 ticks are 6.25 seconds, well past both 2 second timers.
    ticks(100);
    EXPECT_FALSE(ui->gameLoose) << "no timer runs after the win";
}

TEST_F(Outcome, ExitsAfterAWinAreCountedAndSoundButChangeNothing) {
    for (int i = 0; i < 10; ++i) exit(i);
    exit(0);
    exit(1);
    // Ten exits win and two more are still counted, 12 in all, while the win sound and the log
    // line stay at one.
    EXPECT_EQ(detector->domTriggerExitCount, 12);
    EXPECT_EQ(count("dominoesfalling"), 12);
    EXPECT_EQ(count("complete"), 1);
    EXPECT_EQ(game.countLines("GameComplete"), 1);
    ticks(100);
    EXPECT_FALSE(ui->gameLoose);
}

TEST_F(Outcome, OtherTagsLeaveUnnoticed) {
    engine::GameObject& ball = game.box("Ball", "Player", {0, 0, -3}, {1, 1, 1});
    detector->onTriggerExit(*ball.getComponent<engine::Collider>());
    EXPECT_EQ(detector->domTriggerExitCount, 0);
    EXPECT_FALSE(detector->test);
    EXPECT_TRUE(game.recorder().sounds.empty());
}

// Timers: each row releases and/or lets dominoes out at given ticks and
// expects the loss (or none) at a given tick.
struct TimerCase {
    const char* name;
    // Steps sharing a tick run in the order listed. Each 'x' takes the next unused domino, so a
    // row can have at most ten.
    std::vector<std::pair<int, char>> steps;  // tick, 'r' release / 'x' exit
    int lostAt;                               // -1: not lost within the run
    int run;
};

class Timers : public Outcome, public ::testing::WithParamInterface<TimerCase> {};

// Steps come first, then the check, then one frame, so a loss seen at tick n took n frames. The
// last exit restarts the full domino timer: exits up to tick 10 lose at 10 + 32 = 42, up to 70 at
// 102. An exit halts the ball timer: released at 0 and halted at 24 it has 8 ticks left, so a
// release at 30 loses at 38, before the domino timer would end at 56.
TEST_P(Timers, LoseWhenTheyRunOut) {
    const TimerCase& c = GetParam();
    int lostAt = -1;
    int next = 0;
    for (int tick = 0; tick <= c.run; ++tick) {
        for (auto& [at, what] : c.steps) {
            if (at != tick) continue;
            if (what == 'r') detector->ballTest = true;
            if (what == 'x') exit(next++);
        }
        if (ui->gameLoose && lostAt < 0) lostAt = tick;
        ticks(1);
    }
    // The frame of the last pass runs after its check, so a loss in that frame is recorded here as
    // run + 1.
    if (ui->gameLoose && lostAt < 0) lostAt = c.run + 1;
    EXPECT_EQ(lostAt, c.lostAt) << c.name;
    // The sound must play once, although frames go on after the loss.
    EXPECT_EQ(count("fail"), c.lostAt >= 0 ? 1 : 0) << c.name;
}

// Ticks of 1/16 s: the ball timer (2 s) is 32 ticks, the domino timer too.
INSTANTIATE_TEST_SUITE_P(
    Cases, Timers,
    ::testing::Values(
        TimerCase{"a_miss_loses_when_the_ball_timer_reaches_exactly_0", {{0, 'r'}}, 32, 40},
        TimerCase{"no_release_never_loses", {}, -1, 80},
        TimerCase{"seven_of_ten_then_the_chain_stalls", {{0, 'r'}, {4, 'x'}, {5, 'x'}, {6, 'x'}, {7, 'x'},
                                                         {8, 'x'}, {9, 'x'}, {10, 'x'}}, 42, 60},
        TimerCase{"the_first_exit_stops_the_ball_timer", {{0, 'r'}, {24, 'x'}, {40, 'x'}, {70, 'x'}}, 102, 110},
        TimerCase{"an_exit_with_little_left_restarts_the_domino_timer",
                  {{0, 'r'}, {2, 'x'}, {32, 'x'}, {62, 'x'}}, 94, 100},
        TimerCase{"a_second_release_resumes_the_ball_timer_where_it_stopped",
                  {{0, 'r'}, {24, 'x'}, {30, 'r'}}, 38, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outcome, ALostLevelIsNeverWon) {
    detector->ballTest = true;
    // The ball timer needs 32 ticks, so 40 are enough to lose; the ten exits that follow would
    // otherwise be a win.
    ticks(40);
    ASSERT_TRUE(ui->gameLoose);
    for (int i = 0; i < 10; ++i) exit(i);
    EXPECT_FALSE(ui->gameWin);
    EXPECT_EQ(count("complete"), 0);
    EXPECT_EQ(count("fail"), 1);
}

// With a domCount of 0 the level must not count as won at once. No exit is ever reported here, so
// the ball timer alone decides, after exactly 32 ticks of 1/16 s.
TEST(OutcomeWithoutDominoes, CanOnlyBeLost) {
    GameTestWorld game{false};
    auto& ui = game.world().createObject("GameUI").addComponent<GameUI>();
    auto& detector = game.world().createObject("Detector").addComponent<Detector>();
    game.frames(1, kTick);
    EXPECT_EQ(detector.domCount, 0);
    detector.ballTest = true;
    game.frames(32, kTick);
    EXPECT_TRUE(ui.gameLoose);
    EXPECT_FALSE(ui.gameWin);
}

}  // namespace
