#pragma once
// The shipped levels: per level the seed its layout is drawn from and the
// small mend, if any, laid over that layout so that the level keeps a wide
// winning window (Window.h). `levelgen` without --search regenerates exactly
// these; a change here is a change of a shipped level.
#include <cstdint>
#include <optional>
#include <string>

#include "tools/levelgen/LevelDesign.h"

namespace levelgen {

// A small change to a seeded layout, in metres and degrees. Zero: none.
struct Mend {
    float ballX = 0, ballZ = 0;  // move the ball
    int domino = -1;             // move this domino of the first line (and its mirror image) ...
    float dominoAlong = 0;       // ... along its facing
    float dominoAcross = 0;      // ... to its right
    float spacing = 1;           // scale the first line's spacings from its first domino (and the mirror's)
    int mirror = -1;             // move this mirror ...
    float mirrorZ = 0;           // ... along its wall
    bool any() const {
        return ballX != 0 || ballZ != 0 || domino >= 0 || spacing != 1 || mirror >= 0;
    }
    std::string describe() const;  // "ball x +0.10 m", "" for none
};

struct ShippedLevel {
    uint64_t seed = 1;
    Mend mend;
};

// The shipped level `level` (1-53).
ShippedLevel shippedLevel(int level);

// Lays `mend` over a designed level; false (with `why`) when the result
// breaks a rule of the layout (a piece outside the field).
bool applyMend(LevelDesign& design, const Mend& mend, std::string& why);

}  // namespace levelgen
