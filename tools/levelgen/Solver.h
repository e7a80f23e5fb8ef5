#pragma once
// Finds a level's solution by playing it: every try runs the real game
// headless (a fresh Runner: world, physics, behaviours, the scene file) with
// the autoplayer's scripted drag, so a stored solution replays exactly.
#include <functional>
#include <optional>
#include <string>

#include "tools/levelgen/SceneWriter.h"

namespace levelgen {

struct SolverSettings {
    std::string workDir;         // scratch folder: scenes/ for the candidate
    float scanHalfWidth = 4.0f;  // degrees each side of the designed aim
    float scanStep = 0.2f;       // degrees
    float margin = 0.25f;        // the nudge every solution must survive, degrees
    bool requireFacingLoses = true;
};

struct TryResult {
    bool won = false;
    bool lostByBallTimer = false;
    double seconds = 0;
};

// Plays `scene` (as build index `level`) once with the given turn.
TryResult playOnce(const Json& scene, int level, float turnDegrees, const std::string& workDir);

// None (with `why`) when no winning range wide enough exists, or when the
// initial facing wins and must not.
std::optional<Solution> solve(const LevelDesign& design, const Json& scene, const SolverSettings& settings,
                              std::string& why);

}  // namespace levelgen
