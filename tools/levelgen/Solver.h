#pragma once
// Finds a level's solution by playing it: every try runs the real game
// headless (a fresh Runner: world, physics, behaviours, the scene file) with
// the autoplayer's scripted drag, so a stored solution replays exactly.
// The solution is the middle of the widest winning window (Window.h).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/levelgen/SceneWriter.h"
#include "tools/levelgen/Window.h"

namespace levelgen {

struct SolverSettings {
    std::string workDir;         // scratch folder: scenes/ for the candidate
    float scanHalfWidth = 4.0f;  // degrees each side of the designed aim
    int coarseEvery = 4;         // the first scan plays every 4th grid turn (0.2 degrees)
    float margin = 0.25f;        // the nudge the replay tests play, degrees
    bool requireFacingLoses = true;
};

// Plays `scene` (as build index `level`) once with the given turn, steady frame times.
TryResult playOnce(const Json& scene, int level, float turnDegrees, const std::string& workDir);

// None (with `why`) when no winning window wide enough exists, or when the
// initial facing wins and must not. `checks` (if given) receives every fine
// turn played.
std::optional<Solution> solve(const LevelDesign& design, const Json& scene, const SolverSettings& settings,
                              std::string& why, std::vector<TurnCheck>* checks = nullptr);

// Writes `scene` as build index `level` of a build order in `workDir`/scenes.
void writeCandidate(const Json& scene, int level, const std::string& workDir);

}  // namespace levelgen
