// Ball travel: release, steering through the points, the reach radius and
// the contacts that stop the ball.
#include <gtest/gtest.h>

#include "GameTestWorld.h"
#include "engine/Camera.h"
#include "game/Detector.h"
#include "game/InputControls.h"
#include "game/PlayerControl.h"
#include "game/RayCastReflection.h"

namespace {

using engine::Vec3;
using gametest::GameTestWorld;

// Plain pointers into objects owned by the world, valid only while the GameTestWorld that made
// them lives.
struct TravelBall {
    engine::GameObject* object;
    PlayerControl* pc;
    RayCastReflection* rcr;
    engine::Rigidbody* rb;
};

// A floating ball (no gravity) with every behaviour of the scenes' ball.
TravelBall makeTravelBall(GameTestWorld& game, float speed = 4) {
    engine::GameObject& camera = game.world().createObject("Main Camera");
    camera.addComponent<engine::Camera>();
    engine::GameObject& o = game.world().createObject("Ball");
    o.setTag("Player");
    o.transform().setPosition({0, 1, 0});
    o.addComponent<engine::SphereCollider>().radius = 0.4f;
    auto& rb = o.addComponent<engine::Rigidbody>();
    // Without gravity, a change of velocity in these tests comes from steering or from a contact.
    rb.useGravity = false;
    // Differs from the 0.1 that a stopping contact sets, so the contact tests can see the change.
    rb.mass = 2;
    rb.canSleep = false;
    rb.freezeRotation = true;
    o.addComponent<engine::LineRenderer>();
    auto& pc = o.addComponent<PlayerControl>();
    pc.speed = speed;
    o.addComponent<InputControls>().speed = 600;
    auto& rcr = o.addComponent<RayCastReflection>();
    return {&o, &pc, &rcr, &rb};
}

void press(GameTestWorld& game, bool down) {
    // Down and up use the same screen point, so a press followed by a release contains no drag.
    game.world().input().setPointer(down, {640, 300});
    game.frames(1);
}

TEST(Travel, ReleaseTakesTheSharedPathHidesTheLineAndArmsTheBallTimer) {
    GameTestWorld game;
    TravelBall ball = makeTravelBall(game);
    engine::GameObject& detector = game.world().createObject("Detector");
    detector.addComponent<Detector>();
    // Stands straight ahead of the ball on +z and gives the aiming path its single point.
    game.box("Wall", "Untagged", {0, 1, 6.1f}, {4, 2, 0.2f});
    game.frames(1);
    press(game, true);
    EXPECT_TRUE(ball.pc->isClicking);
    EXPECT_EQ(ball.rcr->pos->size(), 1u);
    press(game, false);
    EXPECT_FALSE(ball.pc->isClicking);
    EXPECT_TRUE(ball.pc->moveinPath);
    // Comparing shared pointers compares addresses, so this holds only if both components share
    // one list.
    EXPECT_EQ(ball.pc->points, ball.rcr->pos) << "the very list, not a copy";
    EXPECT_FALSE(ball.pc->lineRenderer->enabled());
    EXPECT_TRUE(Detector::instance->ballTest);

    // A drag after the release recomputes the shared list; the line stays hidden.
    ball.object->transform().setEulerAngles({0, 180, 0});
    // Facing away from the wall, the ray meets nothing and the list is emptied in place; the ball
    // still holds that same list.
    press(game, true);
    EXPECT_TRUE(ball.rcr->pos->empty());
    EXPECT_EQ(ball.pc->points, ball.rcr->pos);
    EXPECT_FALSE(ball.pc->lineRenderer->enabled());
}

TEST(Travel, HeadsForEachPointInTurnAndIsFreeAfterTheLast) {
    GameTestWorld game;
    TravelBall ball = makeTravelBall(game, 4);
    game.frames(1);
    // The path is handed over directly, so steering is tested without aiming or input.
    auto path = std::make_shared<std::vector<Vec3>>(std::vector<Vec3>{{0, 1, 3}, {3, 1, 3}});
    ball.pc->points = path;
    ball.pc->moveinPath = true;
    game.frames(1);
    EXPECT_EQ(ball.pc->currentPos, 0);
    EXPECT_GT(ball.rb->velocity().z, 3.9f);
    // The cap keeps a ball that never arrives from looping forever. At speed 4 the 2.5 units up to
    // the reach radius take about 38 frames. The count carries on into the second loop, so 240 is
    // the limit for both legs together.
    int frames = 0;
    while (ball.pc->currentPos == 0 && frames++ < 120) game.frames(1);
    EXPECT_EQ(ball.pc->currentPos, 1);
    // A point counts as reached within 0.5; the extra 4/60, about 0.07, allows for one frame of
    // travel.
    EXPECT_LE(Vec3::distance(ball.object->transform().position(), {0, 1, 3}), 0.5f + 4.0f / 60);
    game.frames(2);
    EXPECT_GT(ball.rb->velocity().x, 3.5f) << "turned towards the second point";
    while (ball.pc->currentPos == 1 && frames++ < 240) game.frames(1);
    EXPECT_EQ(ball.pc->currentPos, 2);
    // The index now equals the number of points, so steering is over and the velocity must stay as
    // it is.
    const Vec3 v = ball.rb->velocity();
    game.frames(10);
    EXPECT_NEAR((ball.rb->velocity() - v).length(), 0, 1e-3) << "no velocity imposed any more";
}

TEST(Travel, AShorterListAfterADragEndsTheSteering) {
    GameTestWorld game;
    TravelBall ball = makeTravelBall(game);
    game.frames(1);
    // The first point is 0.2 away, inside the reach radius, so a single frame moves the index on
    // to 1.
    auto path = std::make_shared<std::vector<Vec3>>(std::vector<Vec3>{{0, 1, 0.2f}, {0, 1, 5}});
    ball.pc->points = path;
    ball.pc->moveinPath = true;
    game.frames(1);
    ASSERT_EQ(ball.pc->currentPos, 1);
    // Shortens the list the ball itself holds. Index 1 is now past the end of a one-point list,
    // and the ball must coast on instead of reading there.
    path->resize(1);
    const Vec3 v = ball.rb->velocity();
    game.frames(5);
    EXPECT_EQ(ball.pc->currentPos, 1) << "never reset";
    EXPECT_NEAR((ball.rb->velocity() - v).length(), 0, 1e-3);
}

struct ReachCase {
    float distance;
    bool reached;
};

class Reach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(Reach, WithinHalfAUnit) {
    GameTestWorld game;
    TravelBall ball = makeTravelBall(game);
    const Vec3 at = ball.object->transform().position();
    // The limit is inclusive: 0.5 is exact in a float and counts as reached, while 0.51 does not.
    EXPECT_EQ(ball.pc->ReachedGivenPoint(at + Vec3(0, 0, GetParam().distance)), GetParam().reached)
        << GetParam().distance;
}

INSTANTIATE_TEST_SUITE_P(Radius, Reach,
                         ::testing::Values(ReachCase{0, true}, ReachCase{0.49f, true}, ReachCase{0.5f, true},
                                           ReachCase{0.51f, false}, ReachCase{3, false}));

// stops means that speed drops to 0 and mass to 0.1; otherwise both keep their starting values of
// 5 and 2.
struct ContactCase {
    const char* tag;
    bool stops;
};

class Contact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(Contact, DominoesAndObstaclesStopTheBall) {
    GameTestWorld game;
    TravelBall ball = makeTravelBall(game, 5);
    game.frames(1);
    engine::GameObject& other = game.box("Other", GetParam().tag, {0, 1, 2}, {1, 1, 1});
    engine::Collision collision;
    collision.gameObject = &other;
    collision.collider = other.getComponent<engine::Collider>();
    ball.pc->onCollisionEnter(collision);
    EXPECT_EQ(ball.pc->speed, GetParam().stops ? 0.0f : 5.0f) << GetParam().tag;
    EXPECT_EQ(ball.rb->mass, GetParam().stops ? 0.1f : 2.0f) << GetParam().tag;
}

// Tags are matched exactly, including case: "dom" does not stop the ball, and of the two obstacle
// spellings only the one ending in a backquote does.
INSTANTIATE_TEST_SUITE_P(Tags, Contact,
                         ::testing::Values(ContactCase{"Dom", true}, ContactCase{"Obstacle`", true},
                                           ContactCase{"Obstacle", false}, ContactCase{"dom", false},
                                           ContactCase{"Mirror", false}, ContactCase{"Untagged", false}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the backquote is spelled out.
                             std::string n = info.param.tag;
                             if (n == "Obstacle`") n = "ObstacleWithBackquote";
                             return n;
                         });

TEST(Travel, ABallThatRunsIntoADominoIsHeldStill) {
    GameTestWorld game;
    TravelBall ball = makeTravelBall(game, 4);
    game.box("Domino", "Dom", {0, 1, 2}, {0.5f, 1, 0.2f}, false, true).getComponent<engine::Rigidbody>()->useGravity =
        false;
    game.frames(1);
    // A point the ball cannot reach before it touches the domino.
    ball.pc->points = std::make_shared<std::vector<Vec3>>(std::vector<Vec3>{{0, 1, 2.1f}});
    ball.pc->moveinPath = true;
    // At speed 4 the contact comes after about 23 frames, so the remaining ones show that the ball
    // stays still.
    game.frames(60);
    EXPECT_EQ(ball.pc->speed, 0.0f);
    EXPECT_EQ(ball.rb->mass, 0.1f);
    EXPECT_EQ(ball.pc->currentPos, 0);
    EXPECT_NEAR(ball.rb->velocity().length(), 0, 1e-3);
}

}  // namespace
