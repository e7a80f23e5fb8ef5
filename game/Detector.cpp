/*
 * Counts dominoes leaving the trigger and turns the count or a run-out timer into a win or loss on
 * GameUI. start() fixes the target count; each exit swaps the ball timer for a fresh domino timer,
 * which update() runs down while the level is undecided.
 */
#include "game/Detector.h"

#include <string>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "game/AudiSource.h"
#include "game/GameLog.h"
#include "game/GameUI.h"
#include "platform/ProcessState.h"

engine::Ref<Detector> Detector::instance;

namespace {
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("Detector", platform::ProcessState::kState, [] { Detector::instance = nullptr; });
}  // namespace

void Detector::awake() { instance = engine::Ref<Detector>(this); }

void Detector::start() {
    if (GameUI* ui = GameUI::instance.get())
        ui->player = engine::Ref<engine::GameObject>(world().findWithTag("Player"));
    domCount = static_cast<int>(world().findAllWithTag("Dom").size());
}

bool Detector::undecided() const {
    // Without a GameUI the level counts as undecided, so armed timers still run down.
    const GameUI* ui = GameUI::instance.get();
    return !ui || (!ui->gameWin && !ui->gameLoose);
}

void Detector::update() {
    if (test && undecided()) TestTimer();
    if (ballTest && undecided()) BallTimer();
}

void Detector::TestTimer() {
    time -= world().time().deltaTime();
    if (time <= 0) {
        if (GameUI* ui = GameUI::instance.get()) ui->LevelFail();
        test = false;
    }
}

void Detector::BallTimer() {
    balltime -= world().time().deltaTime();
    if (balltime <= 0) {
        if (GameUI* ui = GameUI::instance.get()) ui->LevelFail();
        ballTest = false;
    }
}

void Detector::onTriggerExit(engine::Collider& other) {
    if (!other.gameObject().compareTag("Dom")) return;
    AudiSource* audio = AudiSource::instance.get();
    if (audio) audio->playSound(audio->dominoesfalling);
    // Logs the count before this exit is added, so the first one prints 0.
    gamelog::line(std::to_string(domTriggerExitCount));
    test = true;
    ballTest = false;
    ++domTriggerExitCount;
    time = kDominoTime;
    GameUI* ui = GameUI::instance.get();
    // Equality lets the win fire once: with domCount 3 the third exit wins and a fourth does not
    // match.
    if (domTriggerExitCount == domCount && ui && !ui->gameLoose) {
        ui->LevelComplete();
        if (audio) audio->playSound(audio->complete);
    }
}
