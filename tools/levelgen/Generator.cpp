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

const char* planKindName(PlanKind kind) {
    switch (kind) {
        case PlanKind::Straight: return "straight";
        case PlanKind::Mirror: return "mirror";
        case PlanKind::TwoMirrors: return "twoMirrors";
        case PlanKind::MirroredLine: return "mirroredLine";
    }
    return "straight";
}

Plan planFor(int level) {
    Plan plan;
    plan.kind = PlanKind::Straight;
    plan.dominoes = 8 + std::min(level, 30) / 3;
    if (level <= 5) {
        plan.facingMayWin = true;
        plan.dominoes = 7 + level;
    } else if (level <= 10) {
    } else if (level <= 17) {
        plan.kind = PlanKind::Mirror;
    } else if (level <= 24) {
        plan.kind = PlanKind::TwoMirrors;
    } else if (level <= 31) {
        plan.obstacles = 2 + level % 2;
        plan.kind = level <= 27 ? PlanKind::Straight : (level % 2 ? PlanKind::Mirror : PlanKind::TwoMirrors);
    } else if (level <= 38) {
        plan.movers = level >= 36 ? 2 : 1;
        plan.obstacles = level >= 35 ? 1 : 0;
        plan.kind = level % 3 == 0 ? PlanKind::Mirror : PlanKind::Straight;
    } else if (level <= 45) {
        plan.kind = PlanKind::MirroredLine;
        plan.mirroredLine = true;
        plan.obstacles = level >= 42 ? 1 : 0;
        plan.movers = level >= 44 ? 1 : 0;
    } else {
        static constexpr PlanKind kinds[] = {PlanKind::Straight, PlanKind::Mirror, PlanKind::TwoMirrors,
                                             PlanKind::MirroredLine};
        plan.kind = kinds[level % 4];
        plan.mirroredLine = plan.kind == PlanKind::MirroredLine;
        plan.tints = 1;
        plan.shadows = level % 2 == 0 ? 1 : (level == 53 ? 1 : 0);
        plan.mouseFollow = level % 3 == 0;
        plan.obstacles = level % 2;
        plan.movers = level % 4 == 1 ? 1 : 0;
    }
    if (plan.kind == PlanKind::Mirror) plan.mirrors = 1;
    if (plan.kind == PlanKind::TwoMirrors) plan.mirrors = 2;
    return plan;
}

namespace {

// One attempt at a level, in the order its pieces are laid: the ball's path
// (with its mirrors), the dominoes, the rules every layout keeps, the border,
// the blocker, the obstacles, the movers, the tinted blocks and shadow pads,
// then the ball's facing and time. Every step draws from the one random
// stream in that order, so a seed always gives the same level. A step that
// breaks a rule answers false and says why.
class Designer {
public:
    Designer(int level, uint64_t seed)
        : m_rng(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(level) * 1000003ull) {
        m_d.level = level;
        m_d.seed = seed;
        m_d.plan = planFor(level);
    }

    std::optional<LevelDesign> run(std::string& why) {
        const bool laid = layPath(why) && layDominoes(why) && keepsTheRules(why);
        if (!laid) return std::nullopt;
        addBorder();
        if (!placeBlocker(why) || !placeObstacles(why) || !placeMovers(why) || !placeTints(why) ||
            !placeShadows(why))
            return std::nullopt;
        faceTheBall();
        setBallTime();
        return m_d;
    }

private:
    static bool fail(std::string& why, const char* reason) {
        why = reason;
        return false;
    }
    const Plan& plan() const { return m_d.plan; }

    // ---- the ball's path: ball, hit points on the mirrors, first domino

    bool layPath(std::string& why) {
        m_d.ball = {m_rng.uniform(-2.5f, 2.5f), Field::kBallZ};
        switch (plan().kind) {
            case PlanKind::Straight: straightPath(); break;
            case PlanKind::Mirror:
                if (!mirrorPath(why)) return false;
                break;
            case PlanKind::TwoMirrors:
                if (!twoMirrorPath(why)) return false;
                break;
            case PlanKind::MirroredLine: mirroredLinePath(); break;
        }
        m_arrival = headingOf(m_d.path[m_d.path.size() - 2], m_target);
        m_d.aimYaw = headingOf(m_d.path[0], m_d.path[1]);
        return true;
    }

    void straightPath() {
        const int level = m_d.level;
        const float distance = level <= 5 ? m_rng.uniform(4.0f, 5.5f) : m_rng.uniform(4.5f, 7.5f);
        const float bearing = level <= 3 ? m_rng.uniform(-10, 10) : m_rng.uniform(-25, 25);
        m_target = add(m_d.ball, dirOf(bearing), distance);
        m_d.path = {m_d.ball, m_target};
    }

    bool mirrorPath(std::string& why) {
        const float M = Field::kMirrorX;
        const P2 ball = m_d.ball;
        const float s = m_rng.sign();
        m_target = {s * m_rng.uniform(-3.5f, -0.5f), m_rng.uniform(-1.0f, 4.0f)};
        const float imageX = 2 * s * M - m_target.x;
        const float zm = ball.z + (s * M - ball.x) * (m_target.z - ball.z) / (imageX - ball.x);
        if (zm < -5.5f || zm > 5.0f) return fail(why, "mirror point outside the wall");
        m_d.path = {ball, {s * M, zm}, m_target};
        m_d.mirrors.push_back(mirrorBlock("Mirror (0)", {s * (M + 0.15f), zm}, 3.0f));
        return true;
    }

    bool twoMirrorPath(std::string& why) {
        const float M = Field::kMirrorX;
        const P2 ball = m_d.ball;
        const float s = m_rng.sign();
        m_target = {m_rng.uniform(-3.0f, 3.0f), m_rng.uniform(2.0f, 5.0f)};
        const float a1 = s * M;
        const float image2 = 4 * s * M + m_target.x;
        auto zAt = [&](float x) { return ball.z + (x - ball.x) * (m_target.z - ball.z) / (image2 - ball.x); };
        const float z1 = zAt(a1), z2 = zAt(3 * s * M);
        if (z1 < -6.0f || z1 > 4.0f || z2 < z1 + 1.5f || z2 > 6.5f || m_target.z < z2 + 0.5f)
            return fail(why, "mirror points outside the walls");
        m_d.path = {ball, {a1, z1}, {-a1, z2}, m_target};
        m_d.nReflections = 3;
        for (int i = 0; i < 2; ++i) {
            const float x = (i == 0 ? a1 : -a1);
            m_d.mirrors.push_back(mirrorBlock("Mirror (" + std::to_string(i) + ")",
                                              {x + (x > 0 ? 0.15f : -0.15f), i == 0 ? z1 : z2}, 2.6f));
        }
        return true;
    }

    void mirroredLinePath() {
        m_d.ball.x = m_rng.uniform(-1.5f, 1.5f);
        m_target = {m_rng.uniform(2.5f, 3.9f), m_rng.uniform(-3.5f, -1.5f)};
        m_d.path = {m_d.ball, m_target};
    }

    // ---- the domino line(s), from the path's end

    bool layDominoes(std::string& why) {
        if (plan().mirroredLine) {
            auto arch = archLine(m_rng, m_target, m_arrival);
            if (!arch) return fail(why, "the arch does not close at the centre");
            m_d.line = *arch;
            m_d.mirroredLine = mirrorOf(m_d.line);
        } else {
            const int n =
                plan().kind == PlanKind::TwoMirrors ? m_rng.integer(7, 10) : plan().dominoes + m_rng.integer(0, 4);
            m_d.line = turtle(m_target, m_arrival, curveTurns(m_rng, n, m_d.level));
        }
        m_all = m_d.line;
        m_all.insert(m_all.end(), m_d.mirroredLine.begin(), m_d.mirroredLine.end());
        return true;
    }

    // ---- rules every layout keeps

    bool keepsTheRules(std::string& why) const {
        for (const Domino& dom : m_all)
            if (!insideField(dom.p, 0.7f)) return fail(why, "a domino outside the field");
        if (crossesItself()) return fail(why, "the line crosses itself");
        if (dist(m_d.ball, m_target) < 3.0f) return fail(why, "the ball starts too close");
        for (size_t i = 0; i < m_all.size(); ++i) {
            if (i < m_d.line.size() && i < 3) continue;
            if (!pathClear(m_all[i].p, kBallRadius + 0.5f)) return fail(why, "the path runs through the dominoes");
        }
        for (size_t s = 1; s + 1 < m_d.path.size(); ++s)
            for (const Domino& dom : m_all)
                if (dist(m_d.path[s], dom.p) < 1.2f) return fail(why, "a mirror point next to the dominoes");
        return true;
    }

    bool crossesItself() const {
        const size_t lineSize = m_d.line.size();
        for (size_t i = 0; i < m_all.size(); ++i)
            for (size_t j = i + 1; j < m_all.size(); ++j) {
                const bool sameLine = (i < lineSize) == (j < lineSize);
                if (sameLine && j - i < 3) continue;
                // The two mirrored lines meet at their ends.
                if (!sameLine && i == lineSize - 1 && j == m_all.size() - 1) continue;
                if (dist(m_all[i].p, m_all[j].p) < (sameLine ? 1.0f : 0.55f)) return true;
            }
        return false;
    }

    // The path's segments; the last stops short of the first domino, which
    // it is meant to hit.
    template <class F>
    bool everySegment(F&& clear) const {
        for (size_t s = 0; s + 1 < m_d.path.size(); ++s) {
            P2 a = m_d.path[s], b = m_d.path[s + 1];
            if (s + 2 == m_d.path.size()) b = add(b, dirOf(m_arrival), -0.7f);
            if (!clear(a, b)) return false;
        }
        return true;
    }

    bool pathClear(P2 p, float clearance) const {
        return everySegment([&](P2 a, P2 b) { return segmentDistance(p, a, b) >= clearance; });
    }

    // ---- walls and obstacles

    void addBorder() {
        const float W = Field::kHalfWidth, zc = (Field::kNear + Field::kFar) / 2, len = Field::kFar - Field::kNear;
        m_d.walls.push_back(wallBlock("Wall Left", {-W - 0.15f, zc}, len + 0.6f, 90));
        m_d.walls.push_back(wallBlock("Wall Right", {W + 0.15f, zc}, len + 0.6f, 90));
        m_d.walls.push_back(wallBlock("Wall Far", {0, Field::kFar + 0.15f}, 2 * W + 0.6f, 0));
        m_d.walls.push_back(wallBlock("Wall Near", {0, Field::kNear - 0.15f}, 2 * W + 0.6f, 0));
    }

    // Clear of the path, the dominoes and the ball, and inside the field.
    bool blockClear(const Block& b, float clearance) const {
        if (!everySegment([&](P2 a, P2 c) { return blockSegmentDistance(b, a, c) >= clearance; })) return false;
        for (const Domino& dom : m_all)
            for (P2 corner : corners(b))
                if (dist(corner, dom.p) < 0.9f) return false;
        if (dist(b.p, m_d.ball) < 1.3f) return false;
        for (P2 corner : corners(b))
            if (!insideField(corner, 0.2f)) return false;
        return true;
    }

    static Block obstacleBlock(const std::string& name) {
        Block o;
        o.name = name;
        o.tag = "Obstacle`";
        o.size = {0.8f, 1.0f, 0.8f};
        o.color = {0.85f, 0.25f, 0.2f, 1};
        return o;
    }
    std::string nextObstacleName() const { return "Obstacle (" + std::to_string(m_d.obstacles.size()) + ")"; }

    // A blocker on the direct line where the path bounces off mirrors.
    bool placeBlocker(std::string& why) {
        if (plan().mirrors == 0) return true;
        const P2 ball = m_d.ball;
        const P2 mid{(ball.x + m_target.x) / 2, (ball.z + m_target.z) / 2};
        const bool obstacle = plan().obstacles > 0;
        for (float length : {2.4f, 1.6f, 1.0f}) {
            Block blocker = wallBlock(obstacle ? "Obstacle (blocker)" : "Wall (blocker)", mid, length,
                                      headingOf(ball, m_target) + 90, obstacle ? "Obstacle`" : "Untagged");
            if (obstacle) blocker.color = {0.85f, 0.25f, 0.2f, 1};
            if (!blockClear(blocker, kBallRadius + 0.35f)) continue;
            (obstacle ? m_d.obstacles : m_d.walls).push_back(blocker);
            return true;
        }
        // Two bounces come in from far off the direct line, so there the
        // blocker is a nicety; one bounce needs it.
        if (plan().mirrors == 1 || obstacle) return fail(why, "no room for the blocker");
        return true;
    }

    // Static obstacles: a gate the first segment threads, then loose ones.
    bool placeObstacles(std::string& why) {
        int left = plan().obstacles - (plan().mirrors > 0 && plan().obstacles > 0 ? 1 : 0);
        if (left >= 2 && plan().mirrors == 0) {
            placeGate();
            left -= 2;
        }
        for (int tries = 0; left > 0 && tries < 200; ++tries) {
            Block o = obstacleBlock(nextObstacleName());
            o.p = {m_rng.uniform(-5.0f, 5.0f), m_rng.uniform(-6.5f, 7.0f)};
            o.yaw = m_rng.uniform(0, 90);
            if (!blockClear(o, kBallRadius + 0.6f)) continue;
            m_d.obstacles.push_back(o);
            --left;
        }
        if (left > 0) return fail(why, "no room for the obstacles");
        return true;
    }

    void placeGate() {
        const float t = m_rng.uniform(0.45f, 0.65f);
        const P2 a = m_d.path[0], b = m_d.path[1];
        const P2 at{a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t};
        const P2 side = dirOf(headingOf(a, b) + 90);
        for (float s : {-1.0f, 1.0f}) {
            Block o = obstacleBlock(nextObstacleName());
            o.p = add(at, side, s * (kBallRadius + 0.3f + 0.4f));
            o.yaw = headingOf(a, b);
            m_d.obstacles.push_back(o);
        }
    }

    // Moving obstacles: a block sliding across the first segment, or from
    // the second on, a spinning bar beside the path.
    bool placeMovers(std::string& why) {
        for (int m = 0; m < plan().movers; ++m) {
            Mover mover;
            mover.block.name = "Mover (" + std::to_string(m) + ")";
            mover.block.tag = "Obstacle`";
            mover.block.color = {0.95f, 0.5f, 0.1f, 1};
            bool placed = false;
            for (int tries = 0; tries < 100 && !placed; ++tries) placed = m == 0 ? trySlider(mover) : trySpinner(mover);
            if (!placed) return fail(why, "no room for a moving obstacle");
            m_d.movers.push_back(mover);
        }
        return true;
    }

    bool trySlider(Mover& mover) {
        const P2 a = m_d.path[0], b = m_d.path[1];
        const float t = m_rng.uniform(0.35f, 0.7f);
        const float z = a.z + (b.z - a.z) * t;
        const float crossX = a.x + (b.x - a.x) * t;
        if (std::fabs(z - m_d.ball.z) < 1.6f) return false;
        // The track stays a metre clear of every domino and mirror point.
        float reach = 4.5f;
        for (const Domino& dom : m_all)
            if (std::fabs(dom.p.z - z) < 1.0f) reach = std::min(reach, std::fabs(dom.p.x) - 1.1f);
        for (size_t s2 = 1; s2 + 1 < m_d.path.size(); ++s2)
            if (std::fabs(m_d.path[s2].z - z) < 1.2f) reach = std::min(reach, std::fabs(m_d.path[s2].x) - 1.2f);
        if (reach < 1.5f || std::fabs(crossX) > reach * 0.8f) return false;
        mover.xDistance = m_rng.uniform(std::max(1.5f, std::fabs(crossX) + 0.3f), reach);
        mover.speed = m_rng.uniform(1.2f, 2.4f);
        mover.block.p = {m_rng.uniform(-mover.xDistance, mover.xDistance), z};
        mover.block.size = {1.0f, 1.0f, 0.6f};
        mover.xAxis = true;
        return true;
    }

    bool trySpinner(Mover& mover) {
        const P2 a = m_d.path[0], b = m_d.path[1];
        const float t = m_rng.uniform(0.3f, 0.7f);
        const P2 at{a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t};
        const P2 centre = add(at, dirOf(headingOf(a, b) + 90), m_rng.sign() * m_rng.uniform(1.0f, 1.4f));
        bool clear = insideField(centre, 1.4f) && dist(centre, m_d.ball) > 2.0f;
        for (const Domino& dom : m_all) clear = clear && dist(dom.p, centre) > 2.0f;
        for (const Block& o : m_d.obstacles) clear = clear && dist(o.p, centre) > 2.0f;
        if (!clear) return false;
        mover.block.p = centre;
        mover.block.size = {2.2f, 1.0f, 0.3f};
        mover.speed = 0;
        mover.xAxis = false;
        mover.spin = {0, m_rng.uniform(40, 80) * m_rng.sign(), 0};
        return true;
    }

    // ---- props at the chain's end: the last domino of the only line, or the
    // first of the mirrored one (that line falls backwards)

    const Domino& chainEnd() const { return plan().mirroredLine ? m_d.mirroredLine.front() : m_d.line.back(); }
    P2 fallDirection() const { return plan().mirroredLine ? dirOf(chainEnd().yaw + 180) : dirOf(chainEnd().yaw); }

    bool propClear(P2 p, float radius) const {
        const Domino& end = chainEnd();
        if (!insideField(p, radius + 0.2f)) return false;
        for (const Domino& dom : m_all)
            if (dom.p.x != end.p.x || dom.p.z != end.p.z)
                if (dist(dom.p, p) < radius + 0.6f) return false;
        for (size_t s = 0; s + 1 < m_d.path.size(); ++s)
            if (segmentDistance(p, m_d.path[s], m_d.path[s + 1]) < radius + kBallRadius + 0.4f) return false;
        return true;
    }

    bool placeTints(std::string& why) {
        static const engine::Color tintsFrom[] = {{0.95f, 0.95f, 0.3f, 1}, {0.3f, 0.9f, 0.9f, 1}};
        static const engine::Color tintsTo[] = {{0.9f, 0.2f, 0.6f, 1}, {0.2f, 0.3f, 0.95f, 1}};
        const Domino end = chainEnd();
        for (int t = 0; t < plan().tints; ++t) {
            Tint tint;
            tint.block.name = "Tint (" + std::to_string(t) + ")";
            if (t == 0) {
                // Low and a little away, so that the last domino comes to rest
                // on it tilted well below the detector's underside.
                tint.block.p = add(end.p, fallDirection(), 1.0f);
            } else {
                // A second tinted block beside the first domino: the ball's push
                // may brush it, or the line's first fall may.
                tint.block.p = add(m_d.line.front().p, dirOf(m_d.line.front().yaw + 90), m_rng.sign() * 0.9f);
            }
            tint.block.size = {0.6f, 0.3f, 0.6f};
            tint.block.y = 0.15f;
            tint.block.yaw = end.yaw;
            tint.startColor = tintsFrom[t % 2];
            tint.endColor = tintsTo[t % 2];
            tint.block.color = tint.startColor;
            tint.speed = m_rng.uniform(0.1f, 0.3f);
            if (t == 0 ? !propClear(tint.block.p, 0.45f) : !insideField(tint.block.p, 0.6f))
                return fail(why, "no room for a tinted block");
            m_d.tints.push_back(tint);
        }
        return true;
    }

    bool placeShadows(std::string& why) {
        const Domino end = chainEnd();
        for (int s = 0; s < plan().shadows; ++s) {
            Block pad;
            pad.name = "Shadow (" + std::to_string(s) + ")";
            pad.tag = "Shadow";
            pad.p = add(end.p, fallDirection(), plan().tints > 0 ? 1.6f : 1.2f);
            pad.size = {0.9f, 0.1f, 0.9f};
            pad.y = 0.05f;
            pad.yaw = end.yaw;
            pad.color = {0.15f, 0.15f, 0.2f, 0.6f};
            if (!propClear(pad.p, 0.65f)) return fail(why, "no room for a shadow pad");
            m_d.shadows.push_back(pad);
        }
        return true;
    }

    // ---- the ball

    // At the path for the first levels, away from it later so that a release
    // without a turn never wins.
    void faceTheBall() {
        if (m_d.level <= 3) m_d.ballYaw = m_d.aimYaw;
        else if (plan().facingMayWin) m_d.ballYaw = m_d.aimYaw + m_rng.uniform(-6, 6);
        else m_d.ballYaw = m_d.aimYaw + m_rng.sign() * m_rng.uniform(12, 30);
        m_d.ballYaw = normYaw(std::round(m_d.ballYaw * 10) / 10);
    }

    void setBallTime() {
        float length = 0;
        for (size_t s = 0; s + 1 < m_d.path.size(); ++s) length += dist(m_d.path[s], m_d.path[s + 1]);
        m_d.balltime = std::max(2.0f, std::ceil((length / Field::kBallSpeed + 1.5f) * 2) / 2);
    }

    Rng m_rng;
    LevelDesign m_d;
    P2 m_target;           // where the path ends: the first domino
    float m_arrival = 0;   // the path's heading there
    std::vector<Domino> m_all;  // every domino of both lines
};

}  // namespace

std::optional<LevelDesign> designLevel(int level, uint64_t seed, std::string& why) {
    return Designer(level, seed).run(why);
}

}  // namespace levelgen
