#pragma once
// Level and start scenes as JSON documents in the engine's scene format, and
// the manifest entry that lists a level's features.
#include <nlohmann/json.hpp>

#include "tools/levelgen/LevelDesign.h"

namespace levelgen {

using Json = nlohmann::ordered_json;

struct TryResult {
    bool won = false;
    bool lostByBallTimer = false;
    double seconds = 0;
};

struct Solution {
    float turnDegrees = 0;
    float margin = 0;
    float rangeFrom = 0, rangeTo = 0;  // the winning range around it
    float missTurnDegrees = 0;         // an aim that loses by the ball timer
    double winSeconds = 0;             // game time of the solution's win
    bool facingWins = false;           // a release without a turn wins
};

Json levelScene(const LevelDesign& design);
// Adds the solver's results to a level scene.
void addSolution(Json& scene, const Solution& solution);
// The root "GameUI" of a level scene: its screens and the about panel.
Json levelScreens(int level);
Json manifestEntry(const LevelDesign& design, const Solution& solution);
// The start scene: StartScene, a camera and, once its type is registered,
// the SDK's bootstrap object AdsManager.
Json startScene();

// File name of a level's scene ("level07.json").
std::string levelFileName(int level);

}  // namespace levelgen
