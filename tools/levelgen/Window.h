#pragma once
// A level's winning window: the turns around its stored solution that a
// finger may land on. The rule every shipped level keeps: the window is at
// least kMinWidth degrees wide, the stored turn is its middle, and every turn
// in it on the kStep grid wins, played through the player's input path
// (pointer down, moves, release) both at a steady 1/60 s and with a phone's
// varying frame times (FrameTimes, seeded per level and turn).
//
// Turns live on a grid of kStep degrees: turn k is k / kPerDegree, so the
// values that levelgen plays, stores and the tests read back are the same
// floats.
#include <optional>
#include <string>
#include <vector>

#include "app/AimDrag.h"
#include "app/LevelAttempt.h"
#include "tools/levelgen/SceneWriter.h"

namespace levelgen {

struct WindowRule {
    static constexpr int kPerDegree = 20;
    static constexpr float kStep = 1.0f / kPerDegree;  // 0.05 degrees
    static constexpr float kMinWidth = 1.0f;
    static constexpr float kMinWidthFirstLevels = 3.0f;  // levels 1-3 stay easy
    static constexpr int kFirstLevels = 3;
    static float minWidth(int level) { return level <= kFirstLevels ? kMinWidthFirstLevels : kMinWidth; }
};

inline float gridTurn(int k) { return static_cast<float>(k) / static_cast<float>(WindowRule::kPerDegree); }
int gridIndex(float turn);  // the nearest grid index
bool onGrid(float turn);

// The phone frame times of turn k of a level: a seed of its own per try.
FrameTimes phoneTimes(int level, int k);

// One turn played in both timings.
struct TurnCheck {
    int k = 0;
    AttemptResult steady, phone;
    bool won() const {
        return steady.outcome == AttemptResult::Outcome::Won && phone.outcome == AttemptResult::Outcome::Won;
    }
    // "6 of 7 dominoes out at 1/60 s" for a loss, empty for a win.
    std::string why() const;
};

// Plays the build order in `assetsDir` (scenes/build.json) at build index
// `level`, one fresh game per try. False when the game cannot start.
std::optional<AttemptResult> playTurn(const std::string& assetsDir, int level, float turn, const FrameTimes& times);
// Turn k of the grid; the phone timing is played only when the steady one wins.
TurnCheck checkTurn(const std::string& assetsDir, int level, int k);
// Any turn, with the given phone timing (for windows stored off the grid).
TurnCheck checkTurnAt(const std::string& assetsDir, int level, float turn, const FrameTimes& phone);

// The stored window of a scene ("solution": "turnDegrees", "range"), read
// as hostile data: none with a one-line reason when it is missing, not
// numbers, off the grid, narrower than the rule or not centred on the turn.
struct StoredTurns {
    float turn = 0, from = 0, to = 0;
};
// Only the numbers: none when they are missing, not numbers or not turns.
std::optional<StoredTurns> storedTurns(const Json& scene, int level, std::string& why);

struct StoredWindow {
    float turn = 0;
    int from = 0, to = 0;  // grid indexes, inclusive
    int middle = 0;
    float width() const { return static_cast<float>(to - from) * WindowRule::kStep; }
};
std::optional<StoredWindow> storedWindow(const Json& scene, int level, std::string& why);

// The widest run of consecutive winning turns in `checks` (sorted by k,
// adjacent k); none when nothing wins. Trimmed to an odd number of turns, so
// that its middle is a turn that was played.
struct Run {
    int from = 0, to = 0;
    float width() const { return static_cast<float>(to - from) * WindowRule::kStep; }
    int middle() const { return (from + to) / 2; }
};
std::optional<Run> widestRun(const std::vector<TurnCheck>& checks);

}  // namespace levelgen
