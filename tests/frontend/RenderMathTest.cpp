/*
 * Checks the frontend's matrices against the engine's own camera and transform by sending the same
 * points through both and comparing the results. The engine's answer is the expected value each
 * time, so a change of convention on one side alone shows up here.
 */
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "engine/Camera.h"
#include "frontend/RenderMath.h"

namespace {

using engine::Vec3;
using frontendtest::FrontendTest;

class RenderMathTest : public FrontendTest {};

// The picture must put every world point on the pixel where the engine's
// camera (which gameplay uses for screen <-> world) says it is.
TEST_F(RenderMathTest, ProjectionAgreesWithTheEngineCamera) {
    struct Pose {
        const char* name;
        Vec3 position, euler;
        float fov;
        int width, height;
    };
    const Pose poses[] = {
        {"level camera", {0, 10, -8}, {50, 0, 0}, 60, 1280, 720},
        {"turned and rolled", {3, 4, 5}, {20, 135, 10}, 45, 800, 600},
        {"portrait phone", {-2, 15, 0}, {90, 0, 0}, 70, 720, 1280},
    };
    const Vec3 points[] = {{0, 0, 0}, {1, 0.5f, 2}, {-3, 2, 6}, {4, -1, 1}};
    for (const Pose& pose : poses) {
        auto& object = world.createObject("Camera");
        object.transform().setPosition(pose.position);
        object.transform().setEulerAngles(pose.euler);
        auto& camera = object.addComponent<engine::Camera>();
        camera.fieldOfView = pose.fov;
        // worldToScreen takes no size, while the frontend's functions are handed one; both sides
        // must work with the same screen or the pixels cannot agree.
        world.screen() = {pose.width, pose.height};
        const frontend::Mat4 vp = frontend::cameraViewProjection(camera, pose.width, pose.height);
        for (const Vec3& p : points) {
            const Vec3 expected = camera.worldToScreen(p);
            // Points at or before the near plane are skipped as well, since z is the distance in
            // front of the camera; dividing by a depth near or below zero gives no usable pixel.
            if (expected.z <= camera.nearClip) continue;  // behind the camera: not drawn
            const Vec3 got = frontend::projectToPixels(vp, p, pose.width, pose.height);
            EXPECT_NEAR(got.x, expected.x, 0.05f) << pose.name << " " << p;
            EXPECT_NEAR(got.y, expected.y, 0.05f) << pose.name << " " << p;
            // z is compared too, so projectToPixels must return the camera's depth and not a
            // clip-space value.
            EXPECT_NEAR(got.z, expected.z, 1e-3f) << pose.name << " " << p;
        }
        // Removed at once, so that each pose has the only camera in the world.
        world.destroyImmediate(object);
    }
}

// Drawn meshes sit where the colliders are: the model matrix of a scaled,
// rotated child maps local points as the engine's transform does.
TEST_F(RenderMathTest, ModelMatrixMatchesTheEngineTransform) {
    // An uneven parent scale over a child with its own rotation produces shear. Multiplied
    // matrices carry it, but a position, rotation and scale combined separately would not, so this
    // pair tells the two apart.
    auto& parent = world.createObject("Parent");
    parent.transform().setPosition({1, 2, 3});
    parent.transform().setEulerAngles({0, 30, 0});
    parent.transform().setLocalScale({2, 1, 3});
    auto& child = world.createObject("Child", &parent.transform());
    child.transform().setLocalPosition({0.5f, 0, -1});
    child.transform().setLocalEulerAngles({10, 0, 0});
    child.transform().setLocalScale({0.5f, 4, 1});
    const frontend::Mat4 m = frontend::modelMatrix(child.transform());
    // The origin tests the translation alone; the other two points bring in rotation and scale,
    // with different values per axis so that swapped axes show.
    for (const Vec3& local : {Vec3{0, 0, 0}, Vec3{0.5f, 0.5f, 0.5f}, Vec3{-0.5f, 0.25f, 0.1f}}) {
        const Vec3 expected = child.transform().transformPoint(local);
        const Vec3 got = m.transformPoint(local);
        EXPECT_NEAR(got.x, expected.x, 1e-4f) << local;
        EXPECT_NEAR(got.y, expected.y, 1e-4f) << local;
        EXPECT_NEAR(got.z, expected.z, 1e-4f) << local;
    }
}

}  // namespace
