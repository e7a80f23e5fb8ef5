/*
 * Plays one try at the level that has just loaded and reports how it ended. The aim comes from the
 * scene's stored solution or the caller, and AimDrag turns it into pointer input with the ball's
 * gain. Each frame feeds that input, advances the runner and then asks GameUI whether the level is
 * decided. Frames count from 1 at the call, so it must come right after the load for the drag to
 * keep its timing.
 */
#include "app/LevelAttempt.h"

#include "app/AimDrag.h"
#include "game/Detector.h"
#include "game/GameUI.h"

namespace {
// A missing or non-numeric entry gives 0, which callers cannot tell from a stored 0.
float solutionValue(const engine::World& world, const char* key) {
    const auto& data = world.activeSceneData();
    if (!data.is_object() || !data.contains("solution") || !data["solution"].is_object()) return 0;
    const auto& solution = data["solution"];
    return solution.contains(key) && solution[key].is_number() ? solution[key].get<float>() : 0.0f;
}
}  // namespace

float storedTurn(const engine::World& world) { return solutionValue(world, "turnDegrees"); }
float storedMissTurn(const engine::World& world) { return solutionValue(world, "missTurnDegrees"); }

AttemptResult playAttempt(Runner& runner, float turnDegrees) {
    // The budget is taken by reference, so no limit needs a variable of its own; a negative value
    // is not counted down.
    long unlimited = -1;
    return playAttempt(runner, turnDegrees, unlimited);
}

AttemptResult playAttempt(Runner& runner, float turnDegrees, long& frameBudget, float maxSeconds,
                          const FrameTimes& times) {
    engine::World& world = runner.world();
    AttemptResult result;
    result.level = world.activeBuildIndex();
    const double loadedAt = world.time().time();
    const AimDrag drag = times.steady() ? AimDrag(turnDegrees, ballTurnSpeed(world), Runner::kHeadlessFrameSeconds)
                                        : AimDrag(turnDegrees, ballTurnSpeed(world), times);
    // Varying times divide by the shortest frame, so that the limit covers at least maxSeconds: 10
    // s allows about 700 frames after the release.
    const int lastFrame = AimDrag::kReleaseFrame +
                          static_cast<int>(maxSeconds / (times.steady() ? Runner::kHeadlessFrameSeconds : FrameTimes::kPhoneMin));

    for (int frame = 1; frame <= lastFrame; ++frame) {
        if (frameBudget == 0 || runner.quitRequested()) {
            result.outcome = AttemptResult::Outcome::Stopped;
            break;
        }
        if (frameBudget > 0) --frameBudget;
        if (frame == AimDrag::kPlayFrame) {
            const GameUI* ui = GameUI::instance.get();
            const engine::GameObject* title = ui ? ui->TitlePanel.get() : nullptr;
            if (title && title->activeInHierarchy()) world.input().queueClick("Play");
        }
        // Must come before the frame, which reads the pointer set here.
        drag.feed(world, frame);
        if (times.steady()) runner.frame();
        else runner.frame(times.at(frame));
        const GameUI* ui = GameUI::instance.get();
        if (ui && (ui->gameWin || ui->gameLoose)) {
            // A win takes precedence if both flags are set.
            result.outcome = ui->gameWin ? AttemptResult::Outcome::Won : AttemptResult::Outcome::Lost;
            break;
        }
    }
    // Game time, not wall time, measured from the call.
    result.seconds = world.time().time() - loadedAt;
    if (const Detector* detector = Detector::instance.get()) {
        result.exits = detector->domTriggerExitCount;
        result.dominoes = detector->domCount;
        // A loss is put down to the timer when the detector counted no exit at all.
        result.lostByBallTimer = result.outcome == AttemptResult::Outcome::Lost && detector->domTriggerExitCount == 0;
    }
    return result;
}
