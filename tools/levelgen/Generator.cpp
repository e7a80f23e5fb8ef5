#include <algorithm>
#include <cmath>
#include <random>

#include "game/DominoSetup.h"
#include "tools/levelgen/LevelDesign.h"

namespace levelgen {

namespace {

constexpr float kBallRadius = DominoSetup::kBallRadius;
constexpr float kPitch = DominoSetup::kSpacing;

float rad(float deg) { return deg * engine::kDegToRad; }
P2 dirOf(float yaw) { return {std::sin(rad(yaw)), std::cos(rad(yaw))}; }
float headingOf(P2 a, P2 b) { return std::atan2(b.x - a.x, b.z - a.z) * engine::kRadToDeg; }
P2 add(P2 a, P2 b, float s = 1) { return {a.x + b.x * s, a.z + b.z * s}; }
float dist(P2 a, P2 b) { return std::hypot(a.x - b.x, a.z - b.z); }
float normYaw(float y) {
    while (y > 180) y -= 360;
    while (y <= -180) y += 360;
    return y;
}

float segmentDistance(P2 p, P2 a, P2 b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return dist(p, {a.x + dx * t, a.z + dz * t});
}

bool insideField(P2 p, float margin) {
    return std::fabs(p.x) <= Field::kHalfWidth - margin && p.z >= Field::kNear + margin && p.z <= Field::kFar - margin;
}

class Rng {
public:
    explicit Rng(uint64_t seed) : m_engine(seed) {}
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_engine); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_engine); }
    bool chance(float p) { return uniform(0, 1) < p; }
    float sign() { return chance(0.5f) ? 1.0f : -1.0f; }

private:
    std::mt19937_64 m_engine;
};

// Faces every domino along the line: the mean of the headings from its
// neighbour behind and to its neighbour ahead.
void faceAlong(std::vector<Domino>& line) {
    const size_t n = line.size();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) {
        const float ahead = headingOf(line[std::min(i, n - 2)].p, line[std::min(i, n - 2) + 1].p);
        const float behind = headingOf(line[std::max(i, size_t{1}) - 1].p, line[std::max(i, size_t{1})].p);
        line[i].yaw = behind + normYaw(ahead - behind) * 0.5f;
    }
}

// A line by turtle steps from `start` heading `yaw`, turning by the given
// degrees after each domino; where the line would run towards a wall it
// steers back into the field instead (at most kMaxTurn per domino).
std::vector<Domino> turtle(P2 start, float yaw, const std::vector<float>& turns) {
    constexpr float kMaxTurn = 14.0f;
    std::vector<Domino> out;
    P2 p = start;
    for (float turn : turns) {
        out.push_back({p, yaw});
        const P2 ahead = add(p, dirOf(yaw + turn), 3.5f);
        if (!insideField(ahead, 0.9f)) {
            const P2 centre{0, 0.5f};
            const float toCentre = normYaw(headingOf(p, centre) - yaw);
            turn = std::clamp(toCentre, -kMaxTurn, kMaxTurn);
        }
        yaw += turn;
        p = add(p, dirOf(yaw), kPitch);
    }
    const float first = out.empty() ? 0 : out.front().yaw;
    faceAlong(out);
    if (!out.empty()) out.front().yaw = first;  // square to the ball's arrival
    return out;
}

std::vector<float> curveTurns(Rng& rng, int n, int level) {
    std::vector<float> turns(static_cast<size_t>(n), 0.0f);
    if (level <= 3) return turns;
    const int pattern = rng.integer(0, 2);  // 0 straight, 1 one arc, 2 S
    if (pattern == 0 && level > 6) return curveTurns(rng, n, level);  // later lines always bend
    const float k = rng.uniform(7, 11) * rng.sign();
    const int arcLen = rng.integer(4, 7);
    int at = rng.integer(2, std::max(2, n / 3));
    auto arc = [&](float turn) {
        for (int i = 0; i < arcLen && at < n - 1; ++i, ++at) turns[static_cast<size_t>(at)] = turn;
    };
    if (pattern >= 1) arc(k);
    at += rng.integer(1, 3);
    if (pattern == 2) arc(-k);
    return turns;
}

// The two mirrored lines meet at the plane x = 0: line 1 runs from `start`
// along `yaw`, turns left by an arc to head along -x and ends half a spacing
// right of the plane, so its mirror image continues the chain backwards.
std::optional<std::vector<Domino>> archLine(Rng& rng, P2 start, float yaw) {
    const int straight = rng.integer(2, 5);
    const float radius = rng.uniform(1.9f, 2.8f);
    std::vector<Domino> out;
    P2 p = start;
    for (int i = 0; i < straight; ++i) {
        out.push_back({p, yaw});
        p = add(p, dirOf(yaw), kPitch);
    }
    const float step = kPitch / radius * engine::kRadToDeg;
    while (yaw > -90 + step * 0.5f) {
        yaw -= step;
        out.push_back({p, yaw});
        p = add(p, dirOf(yaw), kPitch);
    }
    yaw = -90;
    const float z = p.z;
    const float end = kPitch * 0.5f;
    const float remaining = p.x - end;
    const int steps = static_cast<int>(std::round(remaining / kPitch));
    if (steps < 3) return std::nullopt;
    const float pitch = remaining / static_cast<float>(steps);
    if (pitch < 0.5f || pitch > 0.7f) return std::nullopt;
    for (int i = 0; i <= steps; ++i) out.push_back({{p.x - pitch * static_cast<float>(i), z}, -90});
    const float first = out.front().yaw;
    faceAlong(out);
    out.front().yaw = first;
    out.back().yaw = -90;  // square to its mirror image across x = 0
    return out;
}

std::vector<Domino> mirrorOf(const std::vector<Domino>& line) {
    std::vector<Domino> out;
    for (const Domino& d : line) out.push_back({{-d.p.x, d.p.z}, -(d.yaw + 360.0f)});
    return out;
}

// A mirror stands in its wall a little taller than it, so the two top faces
// never share a plane (they would flicker where they overlap).
Block mirrorBlock(const std::string& name, P2 centre, float length);

Block wallBlock(const std::string& name, P2 centre, float length, float yaw, const std::string& tag = "Untagged") {
    Block b;
    b.name = name;
    b.tag = tag;
    b.p = centre;
    b.size = {length, 1.0f, 0.3f};
    b.yaw = yaw;
    return b;
}

Block mirrorBlock(const std::string& name, P2 centre, float length) {
    Block mirror = wallBlock(name, centre, length, 90, "Mirror");
    mirror.size.y = 1.04f;
    mirror.y = 0.52f;
    mirror.color = {0.7f, 0.85f, 1.0f, 1};
    return mirror;
}

// The corners of a block's footprint.
std::vector<P2> corners(const Block& b) {
    const P2 r = dirOf(b.yaw + 90), f = dirOf(b.yaw);
    const float hx = b.size.x * 0.5f, hz = b.size.z * 0.5f;
    std::vector<P2> out;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) out.push_back(add(add(b.p, r, sx * hx), f, sz * hz));
    return out;
}

float blockSegmentDistance(const Block& b, P2 a, P2 c) {
    // Footprint as its corner points and edge midpoints plus the centre; good
    // enough for the clearances used here (a few tenths of a metre).
    float best = segmentDistance(b.p, a, c);
    auto cs = corners(b);
    for (size_t i = 0; i < cs.size(); ++i) {
        best = std::min(best, segmentDistance(cs[i], a, c));
        for (size_t j = i + 1; j < cs.size(); ++j)
            best = std::min(best, segmentDistance({(cs[i].x + cs[j].x) / 2, (cs[i].z + cs[j].z) / 2}, a, c));
    }
    return best;
}

}  // namespace

Plan planFor(int level) {
    Plan plan;
    plan.kind = "straight";
    plan.dominoes = 8 + std::min(level, 30) / 3;
    if (level <= 5) {
        plan.facingMayWin = true;
        plan.dominoes = 7 + level;
    } else if (level <= 10) {
    } else if (level <= 17) {
        plan.kind = "mirror";
    } else if (level <= 24) {
        plan.kind = "twoMirrors";
    } else if (level <= 31) {
        plan.obstacles = 2 + level % 2;
        plan.kind = level <= 27 ? "straight" : (level % 2 ? "mirror" : "twoMirrors");
    } else if (level <= 38) {
        plan.movers = level >= 36 ? 2 : 1;
        plan.obstacles = level >= 35 ? 1 : 0;
        plan.kind = level % 3 == 0 ? "mirror" : "straight";
    } else if (level <= 45) {
        plan.kind = "mirroredLine";
        plan.mirroredLine = true;
        plan.obstacles = level >= 42 ? 1 : 0;
        plan.movers = level >= 44 ? 1 : 0;
    } else {
        static const char* kinds[] = {"straight", "mirror", "twoMirrors", "mirroredLine"};
        plan.kind = kinds[level % 4];
        plan.mirroredLine = plan.kind == "mirroredLine";
        plan.tints = 1;
        plan.shadows = level % 2 == 0 ? 1 : (level == 53 ? 1 : 0);
        plan.mouseFollow = level % 3 == 0;
        plan.obstacles = level % 2;
        plan.movers = level % 4 == 1 ? 1 : 0;
    }
    if (plan.kind == "mirror") plan.mirrors = 1;
    if (plan.kind == "twoMirrors") plan.mirrors = 2;
    return plan;
}

std::optional<LevelDesign> designLevel(int level, uint64_t seed, std::string& why) {
    Rng rng(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(level) * 1000003ull);
    LevelDesign d;
    d.level = level;
    d.seed = seed;
    d.plan = planFor(level);
    const Plan& plan = d.plan;
    d.ball = {rng.uniform(-2.5f, 2.5f), Field::kBallZ};
    const float M = Field::kMirrorX;
    P2 target;
    float arrival = 0;

    if (plan.kind == "straight") {
        const float distance = level <= 5 ? rng.uniform(4.0f, 5.5f) : rng.uniform(4.5f, 7.5f);
        const float bearing = level <= 3 ? rng.uniform(-10, 10) : rng.uniform(-25, 25);
        target = add(d.ball, dirOf(bearing), distance);
        d.path = {d.ball, target};
    } else if (plan.kind == "mirror") {
        const float s = rng.sign();
        target = {s * rng.uniform(-3.5f, -0.5f), rng.uniform(-1.0f, 4.0f)};
        const float imageX = 2 * s * M - target.x;
        const float zm = d.ball.z + (s * M - d.ball.x) * (target.z - d.ball.z) / (imageX - d.ball.x);
        if (zm < -5.5f || zm > 5.0f) {
            why = "mirror point outside the wall";
            return std::nullopt;
        }
        d.path = {d.ball, {s * M, zm}, target};
        d.mirrors.push_back(mirrorBlock("Mirror (0)", {s * (M + 0.15f), zm}, 3.0f));
    } else if (plan.kind == "twoMirrors") {
        const float s = rng.sign();
        target = {rng.uniform(-3.0f, 3.0f), rng.uniform(2.0f, 5.0f)};
        const float a1 = s * M;
        const float image2 = 4 * s * M + target.x;
        auto zAt = [&](float x) { return d.ball.z + (x - d.ball.x) * (target.z - d.ball.z) / (image2 - d.ball.x); };
        const float z1 = zAt(a1), z2 = zAt(3 * s * M);
        if (z1 < -6.0f || z1 > 4.0f || z2 < z1 + 1.5f || z2 > 6.5f || target.z < z2 + 0.5f) {
            why = "mirror points outside the walls";
            return std::nullopt;
        }
        d.path = {d.ball, {a1, z1}, {-a1, z2}, target};
        d.nReflections = 3;
        for (int i = 0; i < 2; ++i) {
            const float x = (i == 0 ? a1 : -a1);
            d.mirrors.push_back(mirrorBlock("Mirror (" + std::to_string(i) + ")",
                                            {x + (x > 0 ? 0.15f : -0.15f), i == 0 ? z1 : z2}, 2.6f));
        }
    } else {  // mirroredLine
        d.ball.x = rng.uniform(-1.5f, 1.5f);
        target = {rng.uniform(2.5f, 3.9f), rng.uniform(-3.5f, -1.5f)};
        d.path = {d.ball, target};
    }
    arrival = headingOf(d.path[d.path.size() - 2], target);
    d.aimYaw = headingOf(d.path[0], d.path[1]);

    // The domino line(s).
    if (plan.mirroredLine) {
        auto arch = archLine(rng, target, arrival);
        if (!arch) {
            why = "the arch does not close at the centre";
            return std::nullopt;
        }
        d.line = *arch;
        d.mirroredLine = mirrorOf(d.line);
    } else {
        const int n = plan.kind == "twoMirrors" ? rng.integer(7, 10) : plan.dominoes + rng.integer(0, 4);
        d.line = turtle(target, arrival, curveTurns(rng, n, level));
    }

    // Rules every layout keeps.
    std::vector<Domino> all = d.line;
    all.insert(all.end(), d.mirroredLine.begin(), d.mirroredLine.end());
    for (const Domino& dom : all)
        if (!insideField(dom.p, 0.7f)) {
            why = "a domino outside the field";
            return std::nullopt;
        }
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const bool sameLine = (i < d.line.size()) == (j < d.line.size());
            const size_t gap = j - i;
            if (sameLine && gap < 3) continue;
            if (!sameLine && i == d.line.size() - 1 && j == all.size() - 1) continue;
            if (!sameLine && dist(all[i].p, all[j].p) >= 0.55f) continue;
            if (sameLine && dist(all[i].p, all[j].p) >= 1.0f) continue;
            why = "the line crosses itself";
            return std::nullopt;
        }
    if (dist(d.ball, target) < 3.0f) {
        why = "the ball starts too close";
        return std::nullopt;
    }
    // The last segment stops short of the first domino, which it is meant to hit.
    auto pathClear = [&](P2 p, float clearance) {
        for (size_t s = 0; s + 1 < d.path.size(); ++s) {
            P2 a = d.path[s], b = d.path[s + 1];
            const bool last = s + 2 == d.path.size();
            if (last) b = add(b, dirOf(arrival), -0.7f);
            if (segmentDistance(p, a, b) < clearance) return false;
        }
        return true;
    };
    for (size_t i = 0; i < all.size(); ++i) {
        if (i < d.line.size() && i < 3) continue;
        if (!pathClear(all[i].p, kBallRadius + 0.5f)) {
            why = "the path runs through the dominoes";
            return std::nullopt;
        }
    }
    for (size_t s = 1; s + 1 < d.path.size(); ++s)
        for (size_t i = 0; i < all.size(); ++i)
            if (dist(d.path[s], all[i].p) < 1.2f) {
                why = "a mirror point next to the dominoes";
                return std::nullopt;
            }

    // Border walls.
    const float W = Field::kHalfWidth, zc = (Field::kNear + Field::kFar) / 2, len = Field::kFar - Field::kNear;
    d.walls.push_back(wallBlock("Wall Left", {-W - 0.15f, zc}, len + 0.6f, 90));
    d.walls.push_back(wallBlock("Wall Right", {W + 0.15f, zc}, len + 0.6f, 90));
    d.walls.push_back(wallBlock("Wall Far", {0, Field::kFar + 0.15f}, 2 * W + 0.6f, 0));
    d.walls.push_back(wallBlock("Wall Near", {0, Field::kNear - 0.15f}, 2 * W + 0.6f, 0));

    auto blockClear = [&](const Block& b, float clearance) {
        for (size_t s = 0; s + 1 < d.path.size(); ++s) {
            P2 a = d.path[s], c = d.path[s + 1];
            if (s + 2 == d.path.size()) c = add(c, dirOf(arrival), -0.7f);
            if (blockSegmentDistance(b, a, c) < clearance) return false;
        }
        for (const Domino& dom : all)
            for (P2 corner : corners(b))
                if (dist(corner, dom.p) < 0.9f) return false;
        if (dist(b.p, d.ball) < 1.3f) return false;
        for (P2 corner : corners(b))
            if (!insideField(corner, 0.2f)) return false;
        return true;
    };

    // A blocker on the direct line where the path bounces off mirrors.
    if (plan.mirrors > 0) {
        const P2 mid{(d.ball.x + target.x) / 2, (d.ball.z + target.z) / 2};
        const bool obstacle = plan.obstacles > 0;
        bool placed = false;
        for (float length : {2.4f, 1.6f, 1.0f}) {
            Block blocker = wallBlock(obstacle ? "Obstacle (blocker)" : "Wall (blocker)", mid, length,
                                      headingOf(d.ball, target) + 90, obstacle ? "Obstacle`" : "Untagged");
            if (obstacle) blocker.color = {0.85f, 0.25f, 0.2f, 1};
            if (!blockClear(blocker, kBallRadius + 0.35f)) continue;
            (obstacle ? d.obstacles : d.walls).push_back(blocker);
            placed = true;
            break;
        }
        // Two bounces come in from far off the direct line, so there the
        // blocker is a nicety; one bounce needs it.
        if (!placed && (plan.mirrors == 1 || obstacle)) {
            why = "no room for the blocker";
            return std::nullopt;
        }
    }

    // Static obstacles: a gate the first segment threads, then loose ones.
    int obstaclesLeft = plan.obstacles - (plan.mirrors > 0 && plan.obstacles > 0 ? 1 : 0);
    if (obstaclesLeft >= 2 && plan.mirrors == 0) {
        const float t = rng.uniform(0.45f, 0.65f);
        const P2 a = d.path[0], b = d.path[1];
        const P2 at{a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t};
        const P2 side = dirOf(headingOf(a, b) + 90);
        for (float s : {-1.0f, 1.0f}) {
            Block o;
            o.name = "Obstacle (" + std::to_string(d.obstacles.size()) + ")";
            o.tag = "Obstacle`";
            o.p = add(at, side, s * (kBallRadius + 0.3f + 0.4f));
            o.size = {0.8f, 1.0f, 0.8f};
            o.yaw = headingOf(a, b);
            o.color = {0.85f, 0.25f, 0.2f, 1};
            d.obstacles.push_back(o);
        }
        obstaclesLeft -= 2;
    }
    for (int tries = 0; obstaclesLeft > 0 && tries < 200; ++tries) {
        Block o;
        o.name = "Obstacle (" + std::to_string(d.obstacles.size()) + ")";
        o.tag = "Obstacle`";
        o.p = {rng.uniform(-5.0f, 5.0f), rng.uniform(-6.5f, 7.0f)};
        o.size = {0.8f, 1.0f, 0.8f};
        o.yaw = rng.uniform(0, 90);
        o.color = {0.85f, 0.25f, 0.2f, 1};
        if (!blockClear(o, kBallRadius + 0.6f)) continue;
        d.obstacles.push_back(o);
        --obstaclesLeft;
    }
    if (obstaclesLeft > 0) {
        why = "no room for the obstacles";
        return std::nullopt;
    }

    // Moving obstacles: a block sliding across the first segment, or from
    // the second on, a spinning bar beside the path.
    for (int m = 0; m < plan.movers; ++m) {
        Mover mover;
        mover.block.name = "Mover (" + std::to_string(m) + ")";
        mover.block.tag = "Obstacle`";
        mover.block.color = {0.95f, 0.5f, 0.1f, 1};
        bool placed = false;
        for (int tries = 0; tries < 100 && !placed; ++tries) {
            const P2 a = d.path[0], b = d.path[1];
            if (m == 0) {
                const float t = rng.uniform(0.35f, 0.7f);
                const float z = a.z + (b.z - a.z) * t;
                const float crossX = a.x + (b.x - a.x) * t;
                if (std::fabs(z - d.ball.z) < 1.6f) continue;
                // The track stays a metre clear of every domino and mirror point.
                float reach = 4.5f;
                for (const Domino& dom : all)
                    if (std::fabs(dom.p.z - z) < 1.0f) reach = std::min(reach, std::fabs(dom.p.x) - 1.1f);
                for (size_t s2 = 1; s2 + 1 < d.path.size(); ++s2)
                    if (std::fabs(d.path[s2].z - z) < 1.2f) reach = std::min(reach, std::fabs(d.path[s2].x) - 1.2f);
                if (reach < 1.5f || std::fabs(crossX) > reach * 0.8f) continue;
                mover.xDistance = rng.uniform(std::max(1.5f, std::fabs(crossX) + 0.3f), reach);
                mover.speed = rng.uniform(1.2f, 2.4f);
                mover.block.p = {rng.uniform(-mover.xDistance, mover.xDistance), z};
                mover.block.size = {1.0f, 1.0f, 0.6f};
                mover.xAxis = true;
                placed = true;
            } else {
                const float t = rng.uniform(0.3f, 0.7f);
                const P2 at{a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t};
                const P2 centre = add(at, dirOf(headingOf(a, b) + 90), rng.sign() * rng.uniform(1.0f, 1.4f));
                bool clear = insideField(centre, 1.4f) && dist(centre, d.ball) > 2.0f;
                for (const Domino& dom : all) clear = clear && dist(dom.p, centre) > 2.0f;
                for (const Block& o : d.obstacles) clear = clear && dist(o.p, centre) > 2.0f;
                if (!clear) continue;
                mover.block.p = centre;
                mover.block.size = {2.2f, 1.0f, 0.3f};
                mover.speed = 0;
                mover.xAxis = false;
                mover.spin = {0, rng.uniform(40, 80) * rng.sign(), 0};
                placed = true;
            }
        }
        if (!placed) {
            why = "no room for a moving obstacle";
            return std::nullopt;
        }
        d.movers.push_back(mover);
    }

    // The chain's end: the last domino of the only line, or the first of the
    // mirrored one (that line falls backwards).
    const Domino end = plan.mirroredLine ? d.mirroredLine.front() : d.line.back();
    const P2 fall = plan.mirroredLine ? dirOf(end.yaw + 180) : dirOf(end.yaw);
    auto propClear = [&](P2 p, float radius) {
        if (!insideField(p, radius + 0.2f)) return false;
        for (const Domino& dom : all)
            if (dom.p.x != end.p.x || dom.p.z != end.p.z)
                if (dist(dom.p, p) < radius + 0.6f) return false;
        for (size_t s = 0; s + 1 < d.path.size(); ++s)
            if (segmentDistance(p, d.path[s], d.path[s + 1]) < radius + kBallRadius + 0.4f) return false;
        return true;
    };
    static const engine::Color tintsFrom[] = {{0.95f, 0.95f, 0.3f, 1}, {0.3f, 0.9f, 0.9f, 1}};
    static const engine::Color tintsTo[] = {{0.9f, 0.2f, 0.6f, 1}, {0.2f, 0.3f, 0.95f, 1}};
    for (int t = 0; t < plan.tints; ++t) {
        Tint tint;
        tint.block.name = "Tint (" + std::to_string(t) + ")";
        if (t == 0) {
            // Low and a little away, so that the last domino comes to rest
            // on it tilted well below the detector's underside.
            tint.block.p = add(end.p, fall, 1.0f);
        } else {
            // A second tinted block beside the first domino: the ball's push
            // may brush it, or the line's first fall may.
            tint.block.p = add(d.line.front().p, dirOf(d.line.front().yaw + 90), rng.sign() * 0.9f);
        }
        tint.block.size = {0.6f, 0.3f, 0.6f};
        tint.block.y = 0.15f;
        tint.block.yaw = end.yaw;
        tint.startColor = tintsFrom[t % 2];
        tint.endColor = tintsTo[t % 2];
        tint.block.color = tint.startColor;
        tint.speed = rng.uniform(0.1f, 0.3f);
        if (t == 0 ? !propClear(tint.block.p, 0.45f) : !insideField(tint.block.p, 0.6f)) {
            why = "no room for a tinted block";
            return std::nullopt;
        }
        d.tints.push_back(tint);
    }
    for (int s = 0; s < plan.shadows; ++s) {
        Block pad;
        pad.name = "Shadow (" + std::to_string(s) + ")";
        pad.tag = "Shadow";
        pad.p = add(end.p, fall, plan.tints > 0 ? 1.6f : 1.2f);
        pad.size = {0.9f, 0.1f, 0.9f};
        pad.y = 0.05f;
        pad.yaw = end.yaw;
        pad.color = {0.15f, 0.15f, 0.2f, 0.6f};
        if (!propClear(pad.p, 0.65f)) {
            why = "no room for a shadow pad";
            return std::nullopt;
        }
        d.shadows.push_back(pad);
    }

    // The ball's first facing: at the path for the first levels, away from
    // it later so that a release without a turn never wins.
    if (level <= 3) d.ballYaw = d.aimYaw;
    else if (plan.facingMayWin) d.ballYaw = d.aimYaw + rng.uniform(-6, 6);
    else d.ballYaw = d.aimYaw + rng.sign() * rng.uniform(12, 30);
    d.ballYaw = normYaw(std::round(d.ballYaw * 10) / 10);

    float length = 0;
    for (size_t s = 0; s + 1 < d.path.size(); ++s) length += dist(d.path[s], d.path[s + 1]);
    d.balltime = std::max(2.0f, std::ceil((length / Field::kBallSpeed + 1.5f) * 2) / 2);
    return d;
}

}  // namespace levelgen
