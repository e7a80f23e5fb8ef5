#pragma once
// One try at the active level scene, driven from the frame after its load:
// presses "Play" when the title shows, aims with AimDrag, releases and runs
// frames until the level is decided (GameUI's gameWin / gameLoose) or
// `maxSeconds` of game time pass after the release. The scene stays as it is
// at the end (the outcome panel showing). Used by the autoplayer, the level
// solver and the whole-game tests, so all of them play exactly alike.
#include "app/AimDrag.h"
#include "app/Runner.h"

struct AttemptResult {
    enum class Outcome { Won, Lost, Undecided, Stopped };
    Outcome outcome = Outcome::Undecided;
    double seconds = 0;          // game time from the scene's load to the outcome
    int exits = 0;               // the detector's exit count at the outcome
    int dominoes = 0;            // the detector's domCount
    bool lostByBallTimer = false;
    int level = 0;
};

// `frameBudget`: frames this try may still run (decremented); negative: no limit.
// `times`: each frame's duration (steady 1/60 s unless seeded); the drag's
// frames stay the same, and its moves reach the same turn.
AttemptResult playAttempt(Runner& runner, float turnDegrees, long& frameBudget, float maxSeconds = 40.0f,
                          const FrameTimes& times = {});
AttemptResult playAttempt(Runner& runner, float turnDegrees);

// The stored solution of the active scene ("solution": {"turnDegrees": x}), 0 if none.
float storedTurn(const engine::World& world);
// Its stored losing aim ("solution": {"missTurnDegrees": x}), 0 if none.
float storedMissTurn(const engine::World& world);
