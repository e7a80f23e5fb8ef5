/*
 * Turns a designed level into a stored solution by playing its candidate scene over and over.
 * solve writes the scene once into the work folder, and its later tries load it from there through
 * playTurn and checkTurn, so nothing else may write to that folder meanwhile. Steady tries find
 * the runs worth a closer look, then both timings decide where the window really ends. Last comes
 * a search for a turn that loses by the ball timer; without one the level is rejected as well.
 */
#include "tools/levelgen/Solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/LevelAttempt.h"
#include "app/Runner.h"

namespace levelgen {

namespace {

// Brings a turn into (-180, 180]: 230 becomes -130 and -180 becomes 180.
float normTurn(float t) {
    while (t > 180) t -= 360;
    while (t <= -180) t += 360;
    return t;
}

TryResult steadyTry(const std::string& workDir, int level, float turn) {
    TryResult result;
    if (auto attempt = playTurn(workDir, level, turn, FrameTimes{})) {
        result.won = attempt->outcome == AttemptResult::Outcome::Won;
        result.lostByBallTimer = attempt->lostByBallTimer;
        result.seconds = attempt->seconds;
    }
    return result;
}

}  // namespace

void writeCandidate(const Json& scene, int level, const std::string& workDir) {
    const std::string dir = workDir + "/scenes";
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a game opens it.
    std::ofstream(dir + "/candidate.json") << scene.dump();
    Json build;
    build["scenes"] = Json::array();
    // The game picks its scene by index, so the one scene is repeated up to `level`: level 3 fills
    // the indexes 0 to 3.
    for (int i = 0; i <= level; ++i) build["scenes"].push_back("candidate.json");
    std::ofstream(dir + "/build.json") << build.dump();
}

TryResult playOnce(const Json& scene, int level, float turnDegrees, const std::string& workDir) {
    writeCandidate(scene, level, workDir);
    return steadyTry(workDir, level, turnDegrees);
}

std::optional<Solution> solve(const LevelDesign& design, const Json& scene, const SolverSettings& s, std::string& why,
                              std::vector<TurnCheck>* checksOut) {
    const int level = design.level;
    writeCandidate(scene, level, s.workDir);

    Solution solution;
    solution.margin = s.margin;
    solution.facingWins = steadyTry(s.workDir, level, 0).won;
    if (solution.facingWins && s.requireFacingLoses) {
        why = "the initial facing wins";
        return std::nullopt;
    }

    // A coarse scan around the designed aim (steady frame times) finds the
    // runs of wins; each run wide enough is then played turn by turn on the
    // grid, in both timings, a coarse step beyond its ends.
    const int centre = gridIndex(normTurn(design.aimYaw - design.ballYaw));
    // With the defaults, 4 degrees are 80 grid turns and reach is 20, so the scan plays 41 turns.
    const int reach = static_cast<int>(std::lround(s.scanHalfWidth * WindowRule::kPerDegree)) / s.coarseEvery;
    std::vector<int> coarse;
    std::vector<bool> wins;
    for (int i = -reach; i <= reach; ++i) {
        coarse.push_back(centre + i * s.coarseEvery);
        wins.push_back(steadyTry(s.workDir, level, gridTurn(coarse.back())).won);
    }
    struct Candidate {
        int from, to;  // grid indexes of its first and last coarse win
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < wins.size();) {
        if (!wins[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < wins.size() && wins[j + 1]) ++j;
        candidates.push_back({coarse[i], coarse[j]});
        i = j + 1;
    }
    if (candidates.empty()) {
        why = "no winning aim";
        return std::nullopt;
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.to - a.from > b.to - b.from; });
    const int minSteps = static_cast<int>(std::lround(WindowRule::minWidth(level) * WindowRule::kPerDegree));
    std::optional<Run> best;
    std::vector<TurnCheck> bestChecks;
    for (const Candidate& c : candidates) {
        // The widest window this run can hold: up to a coarse step less one beyond each end.
        const int most = c.to - c.from + 2 * (s.coarseEvery - 1);
        // Candidates come widest first, so the first that cannot reach the minimum or beat the
        // best ends the search. With a minimum of 20 steps and a coarse step of 4, five coarse
        // wins span 16 and may hold 22, while four may hold only 18.
        if (most < minSteps || (best && most <= best->to - best->from)) break;
        std::vector<TurnCheck> checks;
        for (int k = c.from - (s.coarseEvery - 1); k <= c.to + (s.coarseEvery - 1); ++k)
            checks.push_back(checkTurn(s.workDir, level, k));
        const auto run = widestRun(checks);
        if (checksOut) checksOut->insert(checksOut->end(), checks.begin(), checks.end());
        if (run && (!best || run->to - run->from > best->to - best->from)) {
            best = run;
            bestChecks = std::move(checks);
        }
    }
    if (!best || best->to - best->from < minSteps) {
        // A reported width of 0.00 can also mean that no coarse run was wide enough to be played
        // turn by turn.
        char text[128];
        std::snprintf(text, sizeof text, "the widest winning window is %.2f degrees, narrower than %.1f",
                      best ? best->width() : 0.0f, WindowRule::minWidth(level));
        why = text;
        return std::nullopt;
    }
    solution.turnDegrees = gridTurn(best->middle());
    solution.rangeFrom = gridTurn(best->from);
    solution.rangeTo = gridTurn(best->to);
    // widestRun leaves an even number of steps, so the middle is one of the turns played and its
    // time is found here.
    for (const TurnCheck& c : bestChecks)
        if (c.k == best->middle()) solution.winSeconds = c.steady.seconds;

    // An aim that loses by the ball timer: far off the path, into a wall.
    for (float offset : {60.0f, -60.0f, 90.0f, -90.0f, 120.0f, -120.0f, 150.0f}) {
        const float miss = gridTurn(gridIndex(normTurn(solution.turnDegrees + offset)));
        // A miss that loses in some other way does not count, and the next offset is tried.
        const TryResult r = steadyTry(s.workDir, level, miss);
        if (!r.won && r.lostByBallTimer) {
            solution.missTurnDegrees = miss;
            return solution;
        }
    }
    why = "no aim that loses by the ball timer";
    return std::nullopt;
}

}  // namespace levelgen
