#include "app/Autoplayer.h"

#include <cstdio>

#include "app/LevelAttempt.h"
#include "game/GameUI.h"

namespace {

constexpr int kMaxTries = 3;
constexpr int kSettleFrames = 30;       // lets the panel show before a button is pressed
constexpr int kStartSceneFrames = 120;  // the start scene hands over within a frame or two

bool runFrames(Runner& runner, int frames, long& budget) {
    for (int i = 0; i < frames; ++i) {
        if (budget == 0 || runner.quitRequested()) return false;
        if (budget > 0) --budget;
        runner.frame();
    }
    return true;
}

// Presses a button (or, when no active button of that name exists, runs the
// flow's method directly) and runs the frame that loads the next scene.
bool press(Runner& runner, const char* button, void (GameUI::*fallback)(), long& budget) {
    engine::World& world = runner.world();
    engine::GameObject* object = world.find(button);
    if (object) {
        world.input().queueClick(button);
    } else if (GameUI* ui = GameUI::instance.get()) {
        (ui->*fallback)();
    }
    return runFrames(runner, 1, budget);
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

}  // namespace

AutoplaySummary autoplay(Runner& runner, int levels, long budget, std::ostream& out, int missLevel) {
    AutoplaySummary summary;
    engine::World& world = runner.world();
    for (int i = 0; i < kStartSceneFrames && world.activeBuildIndex() < 1; ++i)
        if (!runFrames(runner, 1, budget)) break;

    for (int played = 0; played < levels && world.activeBuildIndex() >= 1; ++played) {
        const int level = world.activeBuildIndex();
        const float turn = storedTurn(world);
        double total = 0;
        bool won = false;
        bool stopped = false;
        for (int attempt = 1; attempt <= kMaxTries; ++attempt) {
            const bool miss = attempt == 1 && level == missLevel;
            AttemptResult result = playAttempt(runner, miss ? storedMissTurn(world) : turn, budget);
            total += result.seconds;
            if (result.outcome == AttemptResult::Outcome::Stopped) {
                stopped = true;
                break;
            }
            if (result.outcome == AttemptResult::Outcome::Won) {
                won = true;
                break;
            }
            if (attempt == kMaxTries) break;
            if (!runFrames(runner, kSettleFrames, budget) || !press(runner, "Retry", &GameUI::Retry, budget)) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
        ++(won ? summary.won : summary.lost);

        // A win is reported once Next has stored the progress (the frame of
        // the press commits the preferences): a run killed at any moment has
        // kept every level it reported won.
        bool goOn = runFrames(runner, kSettleFrames, budget);
        if (goOn && won) goOn = press(runner, "Next", &GameUI::Next, budget);
        out << "level " << level << ": " << (won ? "won" : "lost") << " in " << seconds(total) << " s" << std::endl;
        if (!goOn) break;
        if (!won && level < GameUI::maxLevel && played + 1 < levels) {
            world.loadScene(level + 1);
            if (!runFrames(runner, 1, budget)) break;
        }
        if (level >= GameUI::maxLevel) break;
    }
    // The last line says when the progress it reports did not reach the disk.
    out << summary.won << " won, " << summary.lost << " lost";
    if (const int64_t unstored = runner.unstoredWrites(); unstored > 0)
        out << "; progress was not stored (" << unstored << (unstored == 1 ? " write" : " writes")
            << " could not be stored)";
    out << std::endl;
    return summary;
}
