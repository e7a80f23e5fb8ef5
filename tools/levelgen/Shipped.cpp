/*
 * Holds the layout choice for each level: a seed and, for some levels, a mend that shifts a piece
 * slightly. shippedLevel looks up both; applyMend then changes a design already laid out from that
 * seed and checks that dominoes and ball are still within the field. Mends name pieces by index,
 * so they only fit the seed they were found for.
 */
#include "tools/levelgen/Shipped.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "game/GameUI.h"

namespace levelgen {

namespace {

// The seeds the levels were first drawn from.
constexpr uint64_t kSeeds[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 7, 2, 1, 2, 3, 1, 2, 1, 1, 1, 1, 1, 1,
                               2, 1, 2, 5, 2, 3, 1, 1, 29, 2, 2, 11, 2, 3, 3, 4, 3, 7, 2, 1, 1, 4, 2, 2, 2, 1};
// Ties the table to the level count, so that the index level - 1 in shippedLevel stays inside it.
static_assert(sizeof kSeeds / sizeof kSeeds[0] == GameUI::maxLevel);

// The mends, each the smallest change found that gives the level a wide
// window without holes; the levels not listed are as their seed lays them.
const std::map<int, Mend>& mends() {
    // Fields not set here keep Mend's defaults, so each entry moves just one piece.
    auto ball = [](float x, float z) {
        Mend m;
        m.ballX = x;
        m.ballZ = z;
        return m;
    };
    auto firstDomino = [](float across) {
        Mend m;
        m.domino = 0;
        m.dominoAcross = across;
        return m;
    };
    // Built once, on the first call. Negative values for a first domino move it to its left.
    static const std::map<int, Mend> table = {
        {18, firstDomino(-0.10f)}, {19, firstDomino(-0.15f)}, {20, ball(0, 0.05f)},  {21, ball(0.05f, 0)},
        {22, firstDomino(-0.05f)}, {23, firstDomino(-0.05f)}, {24, ball(-0.05f, 0)}, {28, firstDomino(0.10f)},
        {30, ball(0, -0.05f)},     {46, firstDomino(-0.10f)}, {50, ball(-0.05f, 0)},
    };
    return table;
}

float rad(float deg) { return deg * engine::kDegToRad; }

}  // namespace

// Lists only the parts that differ from no change: ball(0.05f, 0) reads "ball x +0.05 m".
std::string Mend::describe() const {
    std::string out;
    char part[96];
    auto add = [&](const char* text) {
        if (!out.empty()) out += ", ";
        out += text;
    };
    // The comma puts both calls under the if, and part is filled before add copies it.
    if (ballX != 0) std::snprintf(part, sizeof part, "ball x %+.2f m", ballX), add(part);
    if (ballZ != 0) std::snprintf(part, sizeof part, "ball z %+.2f m", ballZ), add(part);
    if (domino >= 0 && dominoAlong != 0)
        std::snprintf(part, sizeof part, "domino %d %+.2f m along its facing", domino, dominoAlong), add(part);
    if (domino >= 0 && dominoAcross != 0)
        std::snprintf(part, sizeof part, "domino %d %+.2f m to its right", domino, dominoAcross), add(part);
    if (spacing != 1) std::snprintf(part, sizeof part, "spacing x%.3f", spacing), add(part);
    if (mirror >= 0) std::snprintf(part, sizeof part, "mirror %d z %+.2f m", mirror, mirrorZ), add(part);
    return out;
}

// Level 18 gets seed 2 and a first domino moved by -0.10 m. Levels without an entry keep
// ShippedLevel's defaults.
ShippedLevel shippedLevel(int level) {
    ShippedLevel shipped;
    if (level >= 1 && level <= GameUI::maxLevel) shipped.seed = kSeeds[level - 1];
    const auto it = mends().find(level);
    if (it != mends().end()) shipped.mend = it->second;
    return shipped;
}

// Works in place, so after a false return the design may be half changed and should be dropped.
bool applyMend(LevelDesign& d, const Mend& m, std::string& why) {
    if (!m.any()) return true;
    d.ball.x += m.ballX;
    d.ball.z += m.ballZ;
    if (!d.path.empty()) d.path.front() = d.ball;
    const bool mirrored = !d.mirroredLine.empty();
    // Copies the mended position with x negated, so it has to run after each move.
    auto mirrorImage = [&](size_t i) {
        if (mirrored && i < d.mirroredLine.size()) d.mirroredLine[i].p = {-d.line[i].p.x, d.line[i].p.z};
    };
    if (m.spacing != 1 && !d.line.empty()) {
        const P2 first = d.line.front().p;
        // Stretches distances from the first domino, which stays put: with it at z = 1 and a
        // spacing of 1.05, z = 3 becomes 3.1.
        for (size_t i = 1; i < d.line.size(); ++i) {
            d.line[i].p = {first.x + (d.line[i].p.x - first.x) * m.spacing, first.z + (d.line[i].p.z - first.z) * m.spacing};
            mirrorImage(i);
        }
    }
    if (m.domino >= 0) {
        if (static_cast<size_t>(m.domino) >= d.line.size()) {
            why = "the mend moves a domino the line does not have";
            return false;
        }
        Domino& dom = d.line[static_cast<size_t>(m.domino)];
        const float y = rad(dom.yaw);
        // Along is (sin, cos) and across, to the right, is (cos, -sin). At yaw 90, across -0.10
        // adds 0.10 to z.
        dom.p.x += std::sin(y) * m.dominoAlong + std::cos(y) * m.dominoAcross;
        dom.p.z += std::cos(y) * m.dominoAlong - std::sin(y) * m.dominoAcross;
        mirrorImage(static_cast<size_t>(m.domino));
        // The path ends at the first domino, so its last point follows.
        if (m.domino == 0 && d.path.size() >= 2) d.path.back() = dom.p;
    }
    if (m.mirror >= 0) {
        if (static_cast<size_t>(m.mirror) >= d.mirrors.size()) {
            why = "the mend moves a mirror the level does not have";
            return false;
        }
        d.mirrors[static_cast<size_t>(m.mirror)].p.z += m.mirrorZ;
    }
    // Centres may lie up to 5.5 m from the middle in x and 7.5 m in z.
    for (const auto* line : {&d.line, &d.mirroredLine})
        for (const Domino& dom : *line)
            if (std::fabs(dom.p.x) > Field::kHalfWidth - 0.5f || dom.p.z < Field::kNear + 0.5f ||
                dom.p.z > Field::kFar - 0.5f) {
                why = "the mend puts a domino outside the field";
                return false;
            }
    if (std::fabs(d.ball.x) > Field::kHalfWidth - 0.6f || d.ball.z < Field::kNear + 0.6f) {
        why = "the mend puts the ball outside the field";
        return false;
    }
    d.mend = m.describe();
    return true;
}

}  // namespace levelgen
