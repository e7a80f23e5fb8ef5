#include "tools/levelgen/Solver.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/LevelAttempt.h"
#include "app/Runner.h"

namespace levelgen {

namespace {

float normTurn(float t) {
    while (t > 180) t -= 360;
    while (t <= -180) t += 360;
    return t;
}

void writeScenes(const Json& scene, int level, const std::string& workDir) {
    const std::string dir = workDir + "/scenes";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/candidate.json") << scene.dump();
    Json build;
    build["scenes"] = Json::array();
    for (int i = 0; i <= level; ++i) build["scenes"].push_back("candidate.json");
    std::ofstream(dir + "/build.json") << build.dump();
}

TryResult playLoaded(const std::string& workDir, int level, float turn) {
    RunnerSettings settings;
    settings.assetsDir = workDir;
    settings.dataDir = workDir + "/data";
    settings.logToStderr = false;
    settings.memoryPreferences = true;
    Runner runner(settings);
    std::string error;
    TryResult result;
    if (!runner.start(error, level)) return result;
    const AttemptResult attempt = playAttempt(runner, turn);
    result.won = attempt.outcome == AttemptResult::Outcome::Won;
    result.lostByBallTimer = attempt.lostByBallTimer;
    result.seconds = attempt.seconds;
    return result;
}

}  // namespace

TryResult playOnce(const Json& scene, int level, float turnDegrees, const std::string& workDir) {
    writeScenes(scene, level, workDir);
    return playLoaded(workDir, level, turnDegrees);
}

std::optional<Solution> solve(const LevelDesign& design, const Json& scene, const SolverSettings& s, std::string& why) {
    writeScenes(scene, design.level, s.workDir);
    auto play = [&](float turn) { return playLoaded(s.workDir, design.level, turn); };

    Solution solution;
    solution.margin = s.margin;
    solution.facingWins = play(0).won;
    if (solution.facingWins && s.requireFacingLoses) {
        why = "the initial facing wins";
        return std::nullopt;
    }

    // Scan around the designed aim; keep the longest run of wins.
    const float centre = normTurn(design.aimYaw - design.ballYaw);
    const int steps = static_cast<int>(std::round(s.scanHalfWidth / s.scanStep));
    std::vector<bool> wins;
    for (int i = -steps; i <= steps; ++i) wins.push_back(play(centre + static_cast<float>(i) * s.scanStep).won);
    int bestFrom = -1, bestLen = 0;
    for (int i = 0; i < static_cast<int>(wins.size());) {
        if (!wins[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < static_cast<int>(wins.size()) && wins[static_cast<size_t>(j)]) ++j;
        if (j - i > bestLen) bestLen = j - i, bestFrom = i;
        i = j;
    }
    const float width = static_cast<float>(bestLen - 1) * s.scanStep;
    if (bestLen == 0 || width < 2 * s.margin + s.scanStep) {
        why = bestLen == 0 ? "no winning aim" : "the winning range is too narrow";
        return std::nullopt;
    }
    solution.rangeFrom = centre + static_cast<float>(bestFrom - steps) * s.scanStep;
    solution.rangeTo = solution.rangeFrom + width;
    // Rounded so the stored value is the value that was played.
    solution.turnDegrees = std::round((solution.rangeFrom + solution.rangeTo) / 2 * 1000) / 1000;

    const TryResult mid = play(solution.turnDegrees);
    if (!mid.won || !play(solution.turnDegrees - s.margin).won || !play(solution.turnDegrees + s.margin).won) {
        why = "the solution or a nudge of it loses";
        return std::nullopt;
    }
    solution.winSeconds = mid.seconds;

    // An aim that loses by the ball timer: far off the path, into a wall.
    for (float offset : {60.0f, -60.0f, 90.0f, -90.0f, 120.0f, -120.0f, 150.0f}) {
        const float miss = std::round(normTurn(solution.turnDegrees + offset) * 1000) / 1000;
        const TryResult r = play(miss);
        if (!r.won && r.lostByBallTimer) {
            solution.missTurnDegrees = miss;
            return solution;
        }
    }
    why = "no aim that loses by the ball timer";
    return std::nullopt;
}

}  // namespace levelgen
