/*
 * Checks rotation math, the transform hierarchy and the camera's conversions against results
 * worked out by hand. Forward is +z, right is +x and up is +y, and a positive yaw turns forward
 * towards right; the expected vectors in the later tests rest on that. The camera tests set the
 * world's screen size first, because the conversions depend on it, and then convert points there
 * and back.
 */
#include "EngineFixture.h"

#include "engine/Camera.h"

using namespace enginetest;
using engine::Quat;
using engine::Vec3;

namespace {
void expectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}
}  // namespace

// Angles come back in the range from 0 up to 360: -390 plus two turns is 330, and -10 becomes 350.
TEST(Math, EulerAnglesRoundTripInTheGameEngineConvention) {
    struct Case {
        const char* name;
        Vec3 in, out;
    } cases[] = {
        {"yaw", {0, 30, 0}, {0, 30, 0}},
        {"negative yaw wraps", {0, -390, 0}, {0, 330, 0}},
        {"pitch", {20, 0, 0}, {20, 0, 0}},
        {"roll", {0, 0, 45}, {0, 0, 45}},
        {"all three", {10, 20, 30}, {10, 20, 30}},
        {"negative pitch", {-10, 200, 5}, {350, 200, 5}},
    };
    for (const auto& c : cases) expectNear(Quat::euler(c.in).eulerAngles(), c.out, c.name);
}

TEST(Math, PositiveYawTurnsForwardTowardsRight) {
    expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right(), "yaw 90");
    expectNear(Quat::euler(-90, 0, 0) * Vec3::forward(), Vec3::up(), "pitch -90 looks up");
    // The dot product of direction and normal is -1, so v - 2(v.n)n gives (1, 0, 1) + (-2, 0, 0) =
    // (-1, 0, 1).
    expectNear(Vec3::reflect({1, 0, 1}, {-1, 0, 0}), {-1, 0, 1}, "reflect off a wall facing -x");
}

TEST(Math, ColorLerpClampsAndInterpolatesEachChannel) {
    engine::Color a{0, 0, 0, 0}, b{1, 0.5f, 0.25f, 1};
    // Exact comparison works here because these halves, quarters and eighths have exact float
    // values.
    EXPECT_EQ(engine::Color::lerp(a, b, 0.5f), (engine::Color{0.5f, 0.25f, 0.125f, 0.5f}));
    EXPECT_EQ(engine::Color::lerp(a, b, 3.0f), b);
    EXPECT_EQ(engine::Color::lerp(a, b, -1.0f), a);
}

TEST_F(EngineTest, TransformHierarchyLocalAndWorld) {
    auto& parent = world.createObject("P");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    auto& a = world.createObject("A", &parent.transform());
    auto& b = world.createObject("B", &parent.transform());
    a.transform().setLocalPosition({0, 0, 1});
    // Scale comes first, then rotation, then position: (0, 0, 1) grows to (0, 0, 2), turns to (2,
    // 0, 0) and lands at x = 12.
    expectNear(a.transform().position(), {12, 0, 0}, "scaled and turned by the parent");
    expectNear(a.transform().forward(), Vec3::right(), "forward turns with the parent");
    EXPECT_EQ(&parent.transform().child(0), &a.transform());
    EXPECT_EQ(&parent.transform().child(1), &b.transform());

    // The parent has to be undone to store this: the offset (-10, 5, 0) turned back and halved is
    // the local position (0, 2.5, -5).
    a.transform().setPosition({0, 5, 0});
    expectNear(a.transform().position(), {0, 5, 0}, "world position set through the parent");
    b.transform().setParent(nullptr);
    EXPECT_EQ(parent.transform().childCount(), 1);
    expectNear(b.transform().position(), {10, 0, 0}, "world position stays when unparented");
}

TEST_F(EngineTest, RotateInOwnSpaceAndTranslateAlongOwnAxes) {
    auto& o = world.createObject("O");
    o.transform().setEulerAngles({0, 0, 90});  // rolled: own up now points along -x
    // The same turn about the world's up axis would swing own up from -x to +z, so the check below
    // tells the two spaces apart.
    o.transform().rotate({0, 90, 0}, engine::Space::Self);
    expectNear(o.transform().up(), {-1, 0, 0}, "turning about the own up axis keeps it");
    auto& m = world.createObject("M");
    m.transform().setEulerAngles({0, 90, 0});
    m.transform().translate({1, 0, 0});
    expectNear(m.transform().position(), {0, 0, -1}, "own x axis after a 90 degree yaw is world -z");
    // The version rises even for a move by zero, so a changed version means that the transform was
    // written, not that it moved.
    uint64_t v = m.transform().hierarchyVersion();
    m.transform().translate({0, 0, 0});
    EXPECT_GT(m.transform().hierarchyVersion(), v);
}

TEST_F(EngineTest, CameraConvertsScreenToViewportAndWorld) {
    world.screen() = {1000, 500};
    auto& cam = world.createObject("Cam").addComponent<engine::Camera>();
    cam.gameObject().setTag("MainCamera");
    cam.transform().setPosition({0, 1, -10});
    EXPECT_EQ(world.mainCamera(), &cam);
    auto v = cam.screenToViewport({250, 400});
    EXPECT_FLOAT_EQ(v.x, 0.25f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    // The z of a screen point is the distance along the view in world units: 10 ahead of z = -10
    // is z = 0.
    expectNear(cam.screenToWorld({500, 250, 10}), {0, 1, 0}, "screen centre at depth 10");
    Vec3 p{2, 3, 5};
    Vec3 s = cam.worldToScreen(p);
    expectNear(cam.screenToWorld(s), p, "round trip");
}

// Windows narrower than the camera's fit aspect keep its horizontal field of
// view (a point's viewport x does not move); wider ones keep the vertical.
TEST_F(EngineTest, CameraFitsNarrowWindowsByTheirWidth) {
    auto& cam = world.createObject("Cam").addComponent<engine::Camera>();
    cam.gameObject().setTag("MainCamera");
    cam.fieldOfView = 50;
    cam.fitAspect = 0.9f;
    cam.transform().setPosition({0, 10, -10});
    cam.transform().setEulerAngles({45, 0, 0});
    // Seen from the camera the point lies 4 to the right and about 2.8 above the view axis, at a
    // depth of about 15.6. It must stay off the centre in y, or the check for more height could
    // not hold.
    const Vec3 p{4, 1, 3};
    // Leaves the screen at the given size, which the round trip in the loop below relies on.
    auto viewport = [&](int w, int h) {
        world.screen() = {w, h};
        const Vec3 s = cam.worldToScreen(p);
        return cam.screenToViewport({s.x, s.y});
    };
    // 900 by 1000 is exactly the fit aspect of 0.9, the border between the two rules.
    const engine::Vec2 atFit = viewport(900, 1000);
    for (auto [w, h] : {std::pair{540, 960}, std::pair{900, 2100}, std::pair{600, 1000}}) {
        const engine::Vec2 v = viewport(w, h);
        EXPECT_NEAR(v.x, atFit.x, 1e-4f) << w << "x" << h;
        // A larger vertical field of view draws the point nearer to the middle of the window.
        EXPECT_LT(std::fabs(v.y - 0.5f), std::fabs(atFit.y - 0.5f)) << w << "x" << h << " shows more height";
        const Vec3 s = cam.worldToScreen(p);
        expectNear(cam.screenToWorld(s), p, "round trip in a narrow window");
    }
    const engine::Vec2 wide = viewport(2520, 1080);
    EXPECT_NEAR(wide.y, atFit.y, 1e-4f) << "wide windows keep the vertical field of view";
    EXPECT_FLOAT_EQ(cam.verticalFieldOfView(16.0f / 9.0f), 50.0f);
    // Keeping the width of aspect 0.9 at 0.5625 scales the tangent of the half angle by 1.6, which
    // makes 50 degrees about 73.5.
    EXPECT_GT(cam.verticalFieldOfView(9.0f / 16.0f), 50.0f);
}
