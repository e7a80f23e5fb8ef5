/*
 * Plays single turns of a level and judges them against the window rule. Two paths meet on the
 * integer grid: the solver plays checkTurn for consecutive k and lets widestRun pick the window,
 * while storedWindow reads a window back from a scene and turns it into the same kind of indexes.
 * A turn counts only if it wins at steady frame times and then again at phone times, whose seed
 * follows from the level and k, so a repeated check draws the same seed.
 */
#include "tools/levelgen/Window.h"

#include <cmath>

#include "app/Runner.h"

namespace levelgen {

// Rounds to the nearest step, halves away from zero: 3.33 degrees is 66.6 steps and becomes index
// 67, which is 3.35.
int gridIndex(float turn) { return static_cast<int>(std::lround(turn * WindowRule::kPerDegree)); }
// The tolerance only takes up float rounding; 3.33 lies 0.02 from its nearest grid turn and is
// refused.
bool onGrid(float turn) { return std::fabs(gridTurn(gridIndex(turn)) - turn) < 1e-4f; }

FrameTimes phoneTimes(int level, int k) {
    FrameTimes times;
    // Adding 100000 keeps the term positive for negative turns, whose index is -7200 at -360
    // degrees. 7919 is prime and does not divide 1000003, so two levels can share a seed only if
    // their numbers differ by a multiple of 7919.
    times.seed = 1 + static_cast<uint64_t>(level) * 1000003ull + static_cast<uint64_t>(k + 100000) * 7919ull;
    return times;
}

std::string TurnCheck::why() const {
    auto part = [](const AttemptResult& r, const char* timing) -> std::string {
        if (r.outcome == AttemptResult::Outcome::Won) return "";
        if (r.outcome != AttemptResult::Outcome::Lost) return std::string("undecided ") + timing;
        return std::to_string(r.exits) + " of " + std::to_string(r.dominoes) + " dominoes out " + timing;
    };
    const std::string a = part(steady, "at 1/60 s");
    // checkTurnAt copies a steady loss into phone, so phone is asked only after a steady win;
    // otherwise the same loss would be told twice.
    const std::string b = a.empty() ? part(phone, "with phone frame times") : "";
    if (!a.empty() && !b.empty()) return a + ", " + b;
    return a + b;
}

std::optional<AttemptResult> playTurn(const std::string& assetsDir, int level, float turn, const FrameTimes& times) {
    RunnerSettings settings;
    settings.assetsDir = assetsDir;
    settings.logToStderr = false;
    settings.memoryPreferences = true;
    Runner runner(settings);
    if (!runner.start(level)) return std::nullopt;
    long unlimited = -1;
    return playAttempt(runner, turn, unlimited, 40.0f, times);
}

TurnCheck checkTurnAt(const std::string& assetsDir, int level, float turn, const FrameTimes& phone) {
    TurnCheck check;
    if (auto r = playTurn(assetsDir, level, turn, FrameTimes{})) check.steady = *r;
    if (check.steady.outcome != AttemptResult::Outcome::Won) {
        check.phone = check.steady;
        return check;
    }
    if (auto r = playTurn(assetsDir, level, turn, phone)) check.phone = *r;
    return check;
}

TurnCheck checkTurn(const std::string& assetsDir, int level, int k) {
    TurnCheck check = checkTurnAt(assetsDir, level, gridTurn(k), phoneTimes(level, k));
    check.k = k;
    return check;
}

namespace {
std::optional<StoredTurns> failWith(std::string& why, int level, const std::string& reason) {
    why = "level " + std::to_string(level) + ": " + reason;
    return std::nullopt;
}
}  // namespace

std::optional<StoredTurns> storedTurns(const Json& scene, int level, std::string& why) {
    if (!scene.is_object() || !scene.contains("solution") || !scene["solution"].is_object())
        return failWith(why, level, "no solution stored");
    const Json& s = scene["solution"];
    // Presence and type are tested before each read, because indexing a const document by a
    // missing key is undefined and get throws on a wrong type.
    if (!s.contains("turnDegrees") || !s["turnDegrees"].is_number())
        return failWith(why, level, "no solution.turnDegrees stored");
    if (!s.contains("range") || !s["range"].is_array() || s["range"].size() != 2 || !s["range"][0].is_number() ||
        !s["range"][1].is_number())
        return failWith(why, level, "no winning window stored (solution.range)");
    StoredTurns t{s["turnDegrees"].get<float>(), s["range"][0].get<float>(), s["range"][1].get<float>()};
    // NaN compares false with any limit, so it needs the isfinite test of its own.
    for (float v : {t.turn, t.from, t.to})
        if (!std::isfinite(v) || std::fabs(v) > 360) return failWith(why, level, "its stored window is not a pair of turns");
    return t;
}

std::optional<StoredWindow> storedWindow(const Json& scene, int level, std::string& why) {
    const auto turns = storedTurns(scene, level, why);
    if (!turns) return std::nullopt;
    auto fail = [&](const std::string& reason) -> std::optional<StoredWindow> {
        why = "level " + std::to_string(level) + ": " + reason;
        return std::nullopt;
    };
    StoredWindow w;
    w.turn = turns->turn;
    const float from = turns->from, to = turns->to;
    char text[160];
    if (!onGrid(from) || !onGrid(to) || !onGrid(w.turn)) {
        std::snprintf(text, sizeof text, "its window [%.4f, %.4f] or turn %.4f is off the %.2f degree grid", from, to,
                      w.turn, WindowRule::kStep);
        return fail(text);
    }
    w.from = gridIndex(from);
    w.to = gridIndex(to);
    w.middle = gridIndex(w.turn);
    // A range stored the wrong way round has a negative width and fails here too.
    if (w.to - w.from < static_cast<int>(std::lround(WindowRule::minWidth(level) * WindowRule::kPerDegree))) {
        std::snprintf(text, sizeof text, "its window [%.2f, %.2f] is %.2f degrees wide, narrower than %.1f", from, to,
                      w.width(), WindowRule::minWidth(level));
        return fail(text);
    }
    // The sum is compared with the doubled middle because halving would round: -67 to -47 gives
    // -114 and needs -57, while an odd sum never fits.
    if (w.from + w.to != 2 * w.middle) {
        std::snprintf(text, sizeof text, "its turn %.2f is not the middle of its window [%.2f, %.2f]", w.turn, from, to);
        return fail(text);
    }
    return w;
}

std::optional<Run> widestRun(const std::vector<TurnCheck>& checks) {
    std::optional<Run> best;
    for (size_t i = 0; i < checks.size();) {
        if (!checks[i].won()) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < checks.size() && checks[j + 1].won() && checks[j + 1].k == checks[j].k + 1) ++j;
        Run run{checks[i].k, checks[j].k};
        // A run from 97 to 118 becomes 97 to 117 with middle 107. A single win stays a run of
        // width 0, which callers must refuse by width.
        if ((run.to - run.from) % 2) --run.to;
        if (!best || run.to - run.from > best->to - best->from) best = run;
        i = j + 1;
    }
    return best;
}

}  // namespace levelgen
