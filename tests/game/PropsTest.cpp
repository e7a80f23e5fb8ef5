// Level props: the mirrored line, moving obstacles, tint, shadow volume and
// pointer follower.
#include <gtest/gtest.h>

#include "GameTestWorld.h"
#include "engine/Camera.h"
#include "game/GameMangaer.h"
#include "game/Gradient.h"
#include "game/MouseFollow.h"
#include "game/ShadowLifeTime.h"
#include "game/obstacleMovement.h"

namespace {

using engine::Vec3;
using gametest::GameTestWorld;
using nlohmann::json;

// Only name, tag, state and transform are given; the line tests need no collider or other
// component.
json domino(const std::string& name, Vec3 p, float yaw, bool active = true) {
    return {{"name", name},   {"tag", "Dom"},        {"active", active},
            {"position", {p.x, p.y, p.z}}, {"euler", {0, yaw, 0}}};
}

// Every domino of the first line has its own place and yaw: A0 is at (2, 0, 5) with yaw 30, A1 at
// (3, 0, 6) with yaw 40. Those of the second line all start inactive at (9, 0, 9), so one that was
// placed can be told from one left alone. The flags leave out a whole line object, which is not
// the same as a line with no children.
json lineScene(int first, int second, bool forthisLevel = true, bool withFirst = true, bool withSecond = true) {
    json objects = json::array();
    objects.push_back({{"name", "GameManager"},
                       {"components", {{{"type", "GameMangaer"}, {"forthisLevel", forthisLevel}}}}});
    if (withFirst) {
        json children = json::array();
        for (int i = 0; i < first; ++i)
            children.push_back(domino("A" + std::to_string(i), {2.0f + i, 0, 5.0f + i}, 30.0f + 10 * i));
        objects.push_back({{"name", "DominoLine"}, {"children", children}});
    }
    if (withSecond) {
        json children = json::array();
        for (int i = 0; i < second; ++i) children.push_back(domino("B" + std::to_string(i), {9, 0, 9}, 0, false));
        objects.push_back({{"name", "DominoLine (1)"}, {"children", children}});
    }
    return {{"name", "props"}, {"objects", objects}};
}

float yawOf(const engine::Transform& t) { return t.eulerAngles().y; }

// Counts by channel and not by text, so an unexpected warning is counted too.
int warnings(GameTestWorld& game) {
    int n = 0;
    for (const auto& line : game.log().lines()) n += line.channel == platform::LogChannel::Warning;
    return n;
}

// The mirror plane is x = 0: x changes sign, y and z stay. A2 at (4, 0, 7) with yaw 50 gives a
// child at (-4, 0, 7) with yaw 310, which is 330 - 10 * 2.
TEST(MirroredLine, PlacesEachChildAsTheMirrorImageAndActivatesIt) {
    GameTestWorld game{false};
    game.instantiate(lineScene(3, 3));
    game.frames(1);
    engine::Transform& second = game.world().find("DominoLine (1)")->transform();
    const engine::Transform& c0 = second.child(0);
    EXPECT_NEAR((c0.position() - Vec3(-2, 0, 5)).length(), 0, 1e-5);
    EXPECT_NEAR(yawOf(c0), 330, 1e-3) << "Euler (0, -390, 0) is a yaw of 330";
    EXPECT_NEAR(c0.eulerAngles().x, 0, 1e-3);
    // An angle of 360 is the same as 0, and fmod brings both to 0 before the comparison.
    EXPECT_NEAR(std::fmod(c0.eulerAngles().z, 360.0f), 0, 1e-3);
    for (int i = 0; i < 3; ++i) {
        const engine::Transform& c = second.child(i);
        EXPECT_TRUE(c.gameObject().activeSelf()) << i;
        EXPECT_NEAR((c.position() - Vec3(-2.0f - i, 0, 5.0f + i)).length(), 0, 1e-4) << i;
        EXPECT_NEAR(yawOf(c), 330 - 10 * i, 1e-3) << i;
    }
    EXPECT_EQ(warnings(game), 0);
}

TEST(MirroredLine, OnlyWhenTheLevelAsksForIt) {
    GameTestWorld game{false};
    game.instantiate(lineScene(2, 2, false));
    game.frames(1);
    // The second line was built inactive, so a child that is still inactive shows that the
    // mirroring did not run.
    EXPECT_FALSE(game.world().find("DominoLine (1)")->transform().child(0).gameObject().activeSelf());
}

struct MismatchCase {
    const char* name;
    int first, second;
    bool withFirst, withSecond;
    // How many children of the second line end up active, counted from child 0; the rest must stay
    // inactive.
    int placed;
    int warnings;
};

class MirroredLineMismatch : public ::testing::TestWithParam<MismatchCase> {};

// The two mismatches are not treated alike. With 2 against 4 dominoes, children 0 and 1 are
// placed, 2 and 3 stay inactive and one warning is logged; with 4 against 2, both children are
// placed and nothing is logged. A line object that is absent altogether gives one warning as well.
TEST_P(MirroredLineMismatch, MirrorsWhatBothHaveAndWarnsOnce) {
    const auto& c = GetParam();
    GameTestWorld game{false};
    game.instantiate(lineScene(c.first, c.second, true, c.withFirst, c.withSecond));
    game.frames(1);
    EXPECT_EQ(warnings(game), c.warnings) << c.name;
    // Without a second line there is no object to look up, and the find() below would have nothing
    // to dereference.
    if (!c.withSecond) return;
    engine::Transform& second = game.world().find("DominoLine (1)")->transform();
    for (int i = 0; i < second.childCount(); ++i)
        EXPECT_EQ(second.child(i).gameObject().activeSelf(), i < c.placed) << c.name << " child " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, MirroredLineMismatch,
                         ::testing::Values(MismatchCase{"second_line_longer", 2, 4, true, true, 2, 1},
                                           MismatchCase{"second_line_shorter", 4, 2, true, true, 2, 0},
                                           MismatchCase{"no_first_line", 0, 3, false, true, 0, 1},
                                           MismatchCase{"no_second_line", 3, 0, true, false, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Obstacle motion, in frames of 1/16 s.
constexpr float kPropTick = 0.0625f;

// Builds a collider box without a rigid body, so the component alone moves it. zDistance matters
// only to tests that use the z axis, hence the default.
engine::GameObject& mover(GameTestWorld& game, Vec3 at, float speed, float xDistance, bool xAxis, bool zAxis,
                          float zDistance = 0) {
    engine::GameObject& o = game.box("Mover", "Obstacle`", at, {1, 1, 1});
    auto& m = o.addComponent<obstacleMovement>();
    m.speed = speed;
    m.xDistance = xDistance;
    m.zDistance = zDistance;
    m.xAxis = xAxis;
    m.zAxis = zAxis;
    return o;
}

// The run lasts 320 frames, or 20 seconds. Taking speed 1 as one unit per second, the way to 3, to
// -3 and back to 3 is 3 + 6 + 6 = 15 units, so three turns fit.
TEST(ObstacleMotion, TurnsAtTheAbsoluteBounds) {
    GameTestWorld game{false};
    engine::GameObject& o = mover(game, {0, 0.5f, 0}, 1, 3, true, false);
    auto* m = o.getComponent<obstacleMovement>();
    std::vector<float> turns;  // x where the direction flipped
    // Taken before the first frame, so a flip in that frame is noticed as well.
    float last = m->direction;
    float lo = 0, hi = 0;
    for (int i = 0; i < 16 * 20; ++i) {
        game.frames(1, kPropTick);
        const float x = o.transform().position().x;
        lo = std::min(lo, x), hi = std::max(hi, x);
        if (m->direction != last) turns.push_back(x), last = m->direction;
    }
    ASSERT_GE(turns.size(), 3u);
    EXPECT_FLOAT_EQ(turns[0], 3);
    EXPECT_FLOAT_EQ(turns[1], -3);
    EXPECT_FLOAT_EQ(turns[2], 3);
    // The extremes equal the turning points, so the obstacle never goes past a bound. A step of
    // 1/16 is exact in binary, which lets it land on 3 itself.
    EXPECT_FLOAT_EQ(hi, 3);
    EXPECT_FLOAT_EQ(lo, -3);
}

// One frame is enough to show which way the obstacle heads from a given start.
struct StartCase {
    const char* name;
    Vec3 start;
    bool xAxis, zAxis;
    float directionAfterOneFrame;
};

class ObstacleStart : public ::testing::TestWithParam<StartCase> {};

// From x = 5 with a distance of 3 the direction must become -1, as 5 is already beyond 3. Were the
// distance measured from the start, the bound would be 8 and the direction would stay 1. In the
// last case only z = 4 is out of bounds, yet x reverses too, because a single direction value
// serves both axes.
TEST_P(ObstacleStart, BoundsAreNotOffsetsFromTheStart) {
    const auto& c = GetParam();
    GameTestWorld game{false};
    engine::GameObject& o = mover(game, c.start, 1, 3, c.xAxis, c.zAxis, 3);
    game.frames(1, kPropTick);
    EXPECT_EQ(o.getComponent<obstacleMovement>()->direction, c.directionAfterOneFrame) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ObstacleStart,
                         ::testing::Values(StartCase{"inside", {0, 0.5f, 0}, true, false, 1},
                                           StartCase{"beyond_plus_x", {5, 0.5f, 0}, true, false, -1},
                                           StartCase{"beyond_minus_x", {-5, 0.5f, 0}, true, false, 1},
                                           StartCase{"beyond_plus_z", {0, 0.5f, 5}, false, true, -1},
                                           StartCase{"z_bound_reverses_both_axes", {0, 0.5f, 4}, true, true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Speed 0 and both axes off leave only the rotation: 90 degrees per second for 8 frames of 1/16 s
// is 45 degrees.
TEST(ObstacleMotion, SpinsAboutItsOwnAxes) {
    GameTestWorld game{false};
    engine::GameObject& o = mover(game, {0, 0.5f, 0}, 0, 3, false, false);
    o.getComponent<obstacleMovement>()->myRotation = {0, 90, 0};
    game.frames(8, kPropTick);
    EXPECT_NEAR(o.transform().eulerAngles().y, 45, 1e-3);
}

// The handlers are called by hand with the ball and the domino in turn. No frame runs once those
// two exist, so physics adds no contact of its own to the log.
TEST(ObstacleContacts, ADominoMakesItPassableTheBallDoesNot) {
    GameTestWorld game;
    engine::GameObject& o = mover(game, {0, 0.5f, 0}, 0, 3, false, false);
    game.frames(1);
    auto* m = o.getComponent<obstacleMovement>();
    auto* collider = o.getComponent<engine::Collider>();
    engine::GameObject& ball = game.box("Ball", "Player", {0, 0.5f, -2}, {1, 1, 1});
    engine::GameObject& dom = game.box("Domino", "Dom", {0, 0.5f, 2}, {1, 1, 0.2f});
    engine::Collision hit;
    hit.gameObject = &ball;
    m->onCollisionEnter(hit);
    EXPECT_FALSE(collider->isTrigger);
    m->onTriggerEnter(*ball.getComponent<engine::Collider>());
    hit.gameObject = &dom;
    m->onCollisionEnter(hit);
    // From the domino's hit on, the collider is a trigger, so other bodies pass through instead of
    // bouncing off.
    EXPECT_TRUE(collider->isTrigger);
    m->onTriggerEnter(*ball.getComponent<engine::Collider>());
    m->onTriggerEnter(*dom.getComponent<engine::Collider>());
    // Five contacts leave just two lines, so some of them must log nothing.
    EXPECT_EQ(game.log().texts(), (std::vector<std::string>{"False", "True"}));
}

struct TintCase {
    const char* name;
    int ticksBeforeContact;  // of 1/16 s
    float speed;
    engine::Color expected;
};

class Tint : public ::testing::TestWithParam<TintCase> {};

// The share of the way from start to end colour is elapsed seconds times speed, held at 1. Eight
// ticks at speed 1 give 0.5, and so do 32 ticks at 0.25: red 0.5, green 0.25, blue 0.125, alpha
// 0.5. Two seconds at speed 1 would be 2 and still give the end colour.
TEST_P(Tint, InterpolatesByTheTimeSinceItsStart) {
    const auto& c = GetParam();
    GameTestWorld game{false};
    // Alpha falls while the other channels rise, so a mixed up start and end would show in each of
    // them.
    const engine::Color from{0, 0, 0, 1}, to{1, 0.5f, 0.25f, 0};
    engine::GameObject& a = game.box("Tinted", "Untagged", {0, 0, 0}, {1, 1, 1});
    auto& renderer = a.addComponent<engine::MeshRenderer>();
    renderer.color = from;
    auto& g = a.addComponent<Gradient>();
    g.speed = c.speed;
    g.startColor = from;
    g.EndColor = to;
    // Starts in the same colour and is never touched; it would change too if the tint went to a
    // material shared by both.
    engine::GameObject& twin = game.box("Twin", "Untagged", {3, 0, 0}, {1, 1, 1});
    twin.addComponent<engine::MeshRenderer>().color = from;
    game.frames(1, kPropTick);  // start: startTime is this frame's game time
    game.frames(c.ticksBeforeContact, kPropTick);
    engine::GameObject& dom = game.box("Domino", "Dom", {0, 0, 1}, {1, 1, 0.2f});
    engine::Collision hit;
    hit.gameObject = &dom;
    g.onCollisionEnter(hit);
    const engine::Color got = renderer.materialColor();
    EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.name;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5) << c.name;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.name;
    EXPECT_NEAR(got.a, c.expected.a, 1e-5) << c.name;
    EXPECT_EQ(twin.getComponent<engine::MeshRenderer>()->materialColor(), from) << "per-object material";
}

INSTANTIATE_TEST_SUITE_P(Cases, Tint,
                         ::testing::Values(TintCase{"at_once", 0, 1, {0, 0, 0, 1}},
                                           TintCase{"half_a_second", 8, 1, {0.5f, 0.25f, 0.125f, 0.5f}},
                                           TintCase{"a_second", 16, 1, {1, 0.5f, 0.25f, 0}},
                                           TintCase{"two_seconds", 32, 1, {1, 0.5f, 0.25f, 0}},
                                           TintCase{"slow_speed", 32, 0.25f, {0.5f, 0.25f, 0.125f, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The end colour is white and time has passed before the contact, so a tint caused by the ball
// would show in the comparison.
TEST(Tint, OtherTagsLeaveTheColour) {
    GameTestWorld game{false};
    engine::GameObject& a = game.box("Tinted", "Untagged", {0, 0, 0}, {1, 1, 1});
    a.addComponent<engine::MeshRenderer>().color = {0.1f, 0.2f, 0.3f, 1};
    auto& g = a.addComponent<Gradient>();
    g.EndColor = {1, 1, 1, 1};
    game.frames(20, kPropTick);
    engine::Collision hit;
    hit.gameObject = &game.box("Ball", "Player", {0, 0, 1}, {1, 1, 1});
    g.onCollisionEnter(hit);
    EXPECT_EQ(a.getComponent<engine::MeshRenderer>()->materialColor(), (engine::Color{0.1f, 0.2f, 0.3f, 1}));
}

// The handlers use the length of the last frame, 0.0625 s: the domino's entry adds it to lifeTime,
// and the contact with another shadow takes it off again, back to 0.
TEST(ShadowVolume, AnEntryMakesItSolidAndShadowContactsLowerTheTime) {
    GameTestWorld game{false};
    engine::GameObject& s = game.box("Shadow", "Shadow", {0, 0, 0}, {1, 1, 1}, true);
    auto& life = s.addComponent<ShadowLifeTime>();
    game.frames(1, kPropTick);
    engine::GameObject& dom = game.box("Domino", "Dom", {0, 0, 1}, {1, 1, 0.2f});
    life.onTriggerEnter(*dom.getComponent<engine::Collider>());
    // Turning the trigger off makes later contacts arrive as collisions, which is why the next
    // steps call onCollisionEnter().
    EXPECT_FALSE(s.getComponent<engine::Collider>()->isTrigger);
    EXPECT_FLOAT_EQ(life.lifeTime, kPropTick);
    engine::Collision hit;
    hit.gameObject = &game.box("Other shadow", "Shadow", {2, 0, 0}, {1, 1, 1});
    life.onCollisionEnter(hit);
    EXPECT_FLOAT_EQ(life.lifeTime, 0);
    hit.gameObject = &dom;
    life.onCollisionEnter(hit);
    EXPECT_FLOAT_EQ(life.lifeTime, 0) << "only Shadow contacts lower it";
    EXPECT_EQ(game.countLines("GameOver"), 0);
}

// Two paths log the line. The frame update does so in each frame where lifeTime equals 3, hence
// two lines for two frames. An entry does so when its sum passes 3: 2.95 + 0.0625 = 3.0125, the
// third line.
TEST(ShadowVolume, GameOverWhenTheTimeMatchesOrPassesThree) {
    GameTestWorld game{false};
    engine::GameObject& s = game.box("Shadow", "Shadow", {0, 0, 0}, {1, 1, 1}, true);
    auto& life = s.addComponent<ShadowLifeTime>();
    game.frames(1, kPropTick);
    life.lifeTime = 3;  // equals myTime
    game.frames(2, kPropTick);
    EXPECT_EQ(game.countLines("GameOver"), 2) << "every frame while equal";
    // No frame runs after this, so the third line can only come from the entry.
    life.lifeTime = 2.95f;
    engine::GameObject& dom = game.box("Domino", "Dom", {0, 0, 1}, {1, 1, 0.2f});
    life.onTriggerEnter(*dom.getComponent<engine::Collider>());
    EXPECT_EQ(game.countLines("GameOver"), 3) << "an entry that takes it past 3";
}

TEST(PointerFollower, StaysUnderThePointerAtItsOwnDepth) {
    GameTestWorld game{false};
    engine::GameObject& camera = game.world().createObject("Main Camera");
    camera.setTag("MainCamera");
    camera.addComponent<engine::Camera>();
    camera.transform().setPosition({1, 5, -10});
    engine::GameObject& o = game.world().createObject("Pointer");
    auto& follow = o.addComponent<MouseFollow>();
    // Pointer positions are fractions of the screen size, so the test does not depend on a
    // particular resolution.
    const engine::Screen s = game.world().screen();
    // Set before the frame, since the follower reads the pointer while the frame runs.
    game.world().input().setPointerPosition({s.width * 0.5f, s.height * 0.5f});
    game.frames(1);
    EXPECT_NEAR((follow.tempPos - Vec3(1, 5, 0)).length(), 0, 1e-4) << "10 units in front of the camera";
    // Only x and y are taken from the pointer's point; z is held at -0.8, not the 0 of tempPos.
    EXPECT_NEAR((o.transform().position() - Vec3(1, 5, -0.8f)).length(), 0, 1e-4);
    game.world().input().setPointerPosition({s.width * 1.0f, s.height * 0.5f});
    game.frames(1);
    // The right edge of the screen must move the object right of its centre position, x = 1. The
    // exact distance depends on the camera's view angle, so only a lower limit is checked.
    EXPECT_GT(o.transform().position().x, 1.5f);
    EXPECT_FLOAT_EQ(o.transform().position().z, -0.8f);
}

}  // namespace
