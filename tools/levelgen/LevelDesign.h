#pragma once
// A level as the generator describes it, before it becomes a scene file:
// plain positions on the floor plane (x, z; y is up), yaws in degrees
// (forward = (sin yaw, 0, cos yaw)), and the features the manifest lists.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace levelgen {

struct P2 {
    float x = 0, z = 0;
};

struct Domino {
    P2 p;
    float yaw = 0;
};

struct Block {
    std::string name;
    std::string tag = "Untagged";
    P2 p;
    float y = 0.5f;  // centre height
    engine::Vec3 size{1, 1, 1};
    float yaw = 0;
    engine::Color color{0.6f, 0.6f, 0.65f, 1};
};

struct Mover {
    Block block;
    float speed = 2;
    float xDistance = 4;
    float zDistance = 4;
    bool xAxis = true;
    bool zAxis = false;
    engine::Vec3 spin{};
};

struct Tint {
    Block block;
    engine::Color startColor;
    engine::Color endColor;
    float speed = 0.2f;
};

// How the ball reaches the dominoes: straight on, off one mirror, off two,
// or straight on to the first of two mirrored lines.
enum class PlanKind { Straight, Mirror, TwoMirrors, MirroredLine };
// "straight", "mirror", "twoMirrors", "mirroredLine" (scene files, manifest).
const char* planKindName(PlanKind kind);

// What a level shows, by its place in the difficulty curve.
struct Plan {
    PlanKind kind = PlanKind::Straight;
    int mirrors = 0;         // on the ball's path
    int obstacles = 0;       // static "Obstacle`" blocks
    int movers = 0;          // moving obstacles
    bool mirroredLine = false;
    int tints = 0;
    int shadows = 0;
    bool mouseFollow = false;
    bool facingMayWin = false;  // the ball's initial facing may already win
    int dominoes = 10;
};

struct LevelDesign {
    int level = 0;
    uint64_t seed = 0;
    Plan plan;
    P2 ball;
    float ballYaw = 0;       // initial facing
    float aimYaw = 0;        // the facing the path was designed for
    std::vector<P2> path;    // ball, hit points..., first domino
    int nReflections = 2;
    float maxLength = 100;
    float balltime = 2;
    std::vector<Domino> line;
    std::vector<Domino> mirroredLine;
    std::vector<Block> walls;      // untagged: border and blockers
    std::vector<Block> mirrors;    // tag "Mirror"
    std::vector<Block> obstacles;  // tag "Obstacle`"
    std::vector<Mover> movers;
    std::vector<Tint> tints;
    std::vector<Block> shadows;    // tag "Shadow", trigger, ShadowLifeTime
    std::string mend;              // the mend laid over the seeded layout, "" for none (Shipped.h)
};

// Field and pieces (metres).
struct Field {
    static constexpr float kHalfWidth = 6.0f;   // inner faces of the side walls at x = +-6
    static constexpr float kNear = -8.0f;       // inner face of the near wall
    static constexpr float kFar = 8.0f;         // inner face of the far wall
    static constexpr float kBallZ = -6.5f;
    static constexpr float kMirrorX = 5.8f;     // mirror faces
    static constexpr float kBallSpeed = 6.0f;   // PlayerControl.speed
    static constexpr float kTurnSpeed = 6000;   // InputControls.speed: 100 degrees per screen width at 60 fps
};

Plan planFor(int level);

// One attempt at a level from a seed; none (with `why`) when the seed's
// layout breaks a rule (outside the field, paths through pieces, ...).
std::optional<LevelDesign> designLevel(int level, uint64_t seed, std::string& why);

}  // namespace levelgen
