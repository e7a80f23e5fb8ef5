// Aiming: turning by the drag and the reflected path.
#include <gtest/gtest.h>

#include "GameTestWorld.h"
#include "engine/Camera.h"
#include "game/InputControls.h"
#include "game/PlayerControl.h"
#include "game/RayCastReflection.h"

namespace {

using engine::Vec3;
using gametest::GameTestWorld;

struct Ball {
    engine::GameObject* object;
    RayCastReflection* rcr;
    engine::LineRenderer* line;
};

// The ball's components in the scenes' order.
Ball makeBall(GameTestWorld& game, int nReflections = 2, float turnSpeed = -1) {
    engine::GameObject& o = game.world().createObject("Ball");
    o.setTag("Player");
    o.transform().setPosition({0, 0.4f, 0});
    o.addComponent<engine::SphereCollider>().radius = 0.4f;
    auto& line = o.addComponent<engine::LineRenderer>();
    o.addComponent<PlayerControl>();
    if (turnSpeed >= 0) o.addComponent<InputControls>().speed = turnSpeed;
    auto& rcr = o.addComponent<RayCastReflection>();
    rcr.nReflections = nReflections;
    return {&o, &rcr, &line};
}

// A wall whose face towards the ball lies at distance `d` along the ray, its
// face turned by `yaw` degrees about the vertical.
engine::GameObject& wallAcross(GameTestWorld& game, const std::string& tag, Vec3 faceCentre, float yaw) {
    engine::GameObject& w = game.box("Wall " + tag, tag, faceCentre, {20, 2, 0.2f});
    w.transform().setEulerAngles({0, yaw, 0});
    return w;
}

bool near(Vec3 a, Vec3 b, float eps = 2e-3f) { return (a - b).length() <= eps; }

struct PathCase {
    const char* name;
    int nReflections;
    std::function<void(GameTestWorld&)> build;
    int linePoints;
    std::vector<Vec3> pos;
    Vec3 lineEnd;
    // Each reflection adds the physics' error in the hit normal to the
    // direction: a few hundredths over tens of units after two mirrors.
    float eps = 2e-3f;
};

class ReflectedPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ReflectedPath, LineAndHitPoints) {
    const PathCase& c = GetParam();
    GameTestWorld game;
    Ball ball = makeBall(game, c.nReflections);
    c.build(game);
    ball.rcr->Reflections();
    ASSERT_EQ(ball.line->positionCount(), c.linePoints) << c.name;
    EXPECT_TRUE(near(ball.line->getPosition(0), {0, 0.4f, 0})) << c.name;
    EXPECT_TRUE(near(ball.line->getPosition(c.linePoints - 1), c.lineEnd, c.eps))
        << c.name << ": ends at " << ball.line->getPosition(c.linePoints - 1);
    ASSERT_EQ(ball.rcr->pos->size(), c.pos.size()) << c.name;
    for (size_t i = 0; i < c.pos.size(); ++i)
        EXPECT_TRUE(near((*ball.rcr->pos)[i], c.pos[i], c.eps)) << c.name << " point " << i << " " << (*ball.rcr->pos)[i];
    EXPECT_GE(ball.rcr->nReflections, 1);
}

// A mirror turned 45 degrees whose face crosses the ray at z = 30 sends it along +x.
void mirrorAt30(GameTestWorld& game) { wallAcross(game, "Mirror", {-0.0707107f, 0.4f, 30.0707107f}, -45); }
// Then one parallel to it whose face crosses that ray at x = 20 sends it along +z again.
void mirrorsAt30And20(GameTestWorld& game) {
    mirrorAt30(game);
    wallAcross(game, "Mirror", {20.0707107f, 0.4f, 29.9292893f}, -45);
}
// And a third, crossing the ray at z = 60, sends it along +x.
void threeMirrors(GameTestWorld& game) {
    mirrorsAt30And20(game);
    wallAcross(game, "Mirror", {19.9292893f, 0.4f, 60.0707107f}, -45);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReflectedPath,
    ::testing::Values(
        PathCase{"open_space", 2, [](GameTestWorld&) {}, 2, {}, {0, 0.4f, 100}},
        PathCase{"non_mirror_stops", 2, [](GameTestWorld& g) { wallAcross(g, "Untagged", {0, 0.4f, 5.1f}, 0); }, 2,
                 {{0, 0.4f, 5}}, {0, 0.4f, 5}},
        PathCase{"domino_stops", 3, [](GameTestWorld& g) { g.box("Domino", "Dom", {0, 0.5f, 6.1f}, {0.5f, 1, 0.2f}); },
                 2, {{0, 0.4f, 6}}, {0, 0.4f, 6}},
        PathCase{"mirror_then_wall", 2,
                 [](GameTestWorld& g) {
                     mirrorAt30(g);
                     wallAcross(g, "Untagged", {20.1f, 0.4f, 30}, 90);
                 },
                 3, {{0, 0.4f, 30}, {20, 0.4f, 30}}, {20, 0.4f, 30}},
        PathCase{"mirror_then_open_space_uses_the_remaining_length", 2, mirrorAt30, 3, {{0, 0.4f, 30}},
                 {70, 0.4f, 30}},
        // The length (100) is one budget for the whole path: 30 + 20 + 50.
        PathCase{"two_mirrors_share_the_length", 3, mirrorsAt30And20, 4, {{0, 0.4f, 30}, {20, 0.4f, 30}},
                 {20, 0.4f, 80}, 0.25f},
        // 30 + 20 + 30 + 20.
        PathCase{"three_mirrors_share_the_length", 4, threeMirrors, 5,
                 {{0, 0.4f, 30}, {20, 0.4f, 30}, {20, 0.4f, 60}}, {40, 0.4f, 60}, 0.25f},
        PathCase{"wall_beyond_the_remaining_length", 2,
                 [](GameTestWorld& g) {
                     mirrorAt30(g);
                     wallAcross(g, "Untagged", {75.1f, 0.4f, 30}, 90);
                 },
                 3, {{0, 0.4f, 30}}, {70, 0.4f, 30}},
        PathCase{"mirror_on_the_last_step_ends_the_path", 1, mirrorAt30, 2, {{0, 0.4f, 30}}, {0, 0.4f, 30}},
        PathCase{"mirror_square_to_the_ray_sends_it_back_to_the_ball_which_ends_it", 3,
                 [](GameTestWorld& g) { wallAcross(g, "Mirror", {0, 0.4f, 5.1f}, 0); }, 3,
                 {{0, 0.4f, 5}, {0, 0.4f, 0.4f}}, {0, 0.4f, 0.4f}},
        PathCase{"no_reflections_is_raised_to_one", 0, mirrorAt30, 2, {{0, 0.4f, 30}}, {0, 0.4f, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReflectedPathDuplicates, EveryHitPointIsKeptOnceInOrder) {
    // Two mirrors facing each other square to the ray: the ray runs back and
    // forth and meets the same two points again. The ball is on the
    // ignore-ray-cast layer here, so the returning ray passes it.
    GameTestWorld game;
    Ball ball = makeBall(game, 5);
    ball.object->setLayer(engine::kIgnoreRaycastLayer);
    wallAcross(game, "Mirror", {0, 0.4f, 5.1f}, 0);
    wallAcross(game, "Mirror", {0, 0.4f, -5.1f}, 0);
    ball.rcr->Reflections();
    ASSERT_EQ(ball.line->positionCount(), 6);
    std::vector<Vec3> distinct;
    for (int i = 1; i < ball.line->positionCount(); ++i) {
        const Vec3 p = ball.line->getPosition(i);
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    }
    // Bullet's casts from different origins rarely meet a point bit for bit,
    // so this holds pos to the rule whatever the casts return: every hit
    // point of the line, each exactly once, in order.
    EXPECT_EQ(*ball.rcr->pos, distinct) << "pos holds each exact point once";
}

TEST(ReflectedPathList, IsOneListRefilledByEveryComputation) {
    GameTestWorld game;
    Ball ball = makeBall(game);
    wallAcross(game, "Untagged", {0, 0.4f, 5.1f}, 0);
    auto list = ball.rcr->pos;
    ball.rcr->Reflections();
    ball.object->transform().setEulerAngles({0, 180, 0});
    ball.rcr->Reflections();
    EXPECT_EQ(ball.rcr->pos, list);
    EXPECT_TRUE(list->empty()) << "facing away, the path meets nothing";
}

// Turning: degrees = horizontal viewport movement x speed x frame time.
struct TurnCase {
    const char* name;
    engine::Vec2 from, to;  // viewport
    float speed;
    float degrees;
};

class Turning : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turning, ByTheHorizontalDragOnly) {
    const TurnCase& c = GetParam();
    GameTestWorld game;
    engine::GameObject& camera = game.world().createObject("Main Camera");
    camera.setTag("MainCamera");
    camera.addComponent<engine::Camera>();
    Ball ball = makeBall(game, 2, c.speed);
    const engine::Screen s = game.world().screen();
    auto pixels = [&](engine::Vec2 v) { return engine::Vec2{v.x * s.width, v.y * s.height}; };
    game.world().input().setPointer(true, pixels(c.from));
    game.frames(1);
    EXPECT_TRUE(ball.object->getComponent<PlayerControl>()->isClicking);
    EXPECT_NEAR(ball.object->transform().eulerAngles().y, 0, 1e-4) << c.name << ": no turn in the down frame";
    game.world().input().setPointer(true, pixels(c.to));
    game.frames(1);
    float yaw = ball.object->transform().eulerAngles().y;
    if (yaw > 180) yaw -= 360;
    EXPECT_NEAR(yaw, c.degrees, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Turning,
                         ::testing::Values(TurnCase{"right_by_a_tenth", {0.5f, 0.5f}, {0.6f, 0.5f}, 600, 1},
                                           TurnCase{"left_by_a_fifth", {0.5f, 0.5f}, {0.3f, 0.5f}, 600, -2},
                                           TurnCase{"vertical_turns_nothing", {0.5f, 0.2f}, {0.5f, 0.9f}, 600, 0},
                                           TurnCase{"held_still_turns_nothing", {0.4f, 0.4f}, {0.4f, 0.4f}, 600, 0},
                                           TurnCase{"no_speed_set", {0.1f, 0.5f}, {0.9f, 0.5f}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Aiming, TheLineFollowsTheTurnWhileThePointerIsHeld) {
    GameTestWorld game;
    engine::GameObject& camera = game.world().createObject("Main Camera");
    camera.addComponent<engine::Camera>();
    Ball ball = makeBall(game, 2, 5400);  // 90 degrees per viewport width at 60 fps
    const engine::Screen s = game.world().screen();
    game.world().input().setPointer(true, {0.5f * s.width, 100});
    game.frames(1);
    EXPECT_TRUE(near(ball.line->getPosition(1), {0, 0.4f, 100}));
    game.world().input().setPointer(true, {1.5f * s.width, 100});
    game.frames(1);
    EXPECT_TRUE(near(ball.line->getPosition(1), {100, 0.4f, 0}, 0.05f)) << ball.line->getPosition(1);
}

}  // namespace
