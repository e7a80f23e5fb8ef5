// The window's shape changes the picture only. The camera shows the whole
// board of every level at every shape from a tall phone held upright to a
// wide monitor: each corner of every solid, drawn object (floor, walls,
// mirrors, obstacles, props, dominoes, the ball) projects inside the
// viewport. A scripted drag turns the ball by the same angle at every size.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "RealGame.h"
#include "app/Runner.h"
#include "app/ScriptRunner.h"
#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/physics/Collider.h"

namespace {

struct Shape {
    const char* name;
    int width, height;
};

constexpr Shape kShapes[] = {
    {"9:21", 900, 2100}, {"9:16", 540, 960}, {"3:4", 768, 1024}, {"16:9", 1280, 720}, {"21:9", 2520, 1080},
};

std::vector<engine::Vec3> boardCorners(const engine::World& world) {
    std::vector<engine::Vec3> corners;
    for (engine::GameObject* object : world.objects()) {
        if (!object->activeInHierarchy() || !object->getComponent<engine::MeshRenderer>()) continue;
        const auto* collider = object->getComponent<engine::Collider>();
        if (!collider || collider->isTrigger) continue;
        // Every mesh fits the unit cube around its object's origin.
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f}) corners.push_back(object->transform().transformPoint({x, y, z}));
    }
    return corners;
}

TEST(WindowShape, EveryLevelIsWhollyInViewAtEveryWindowShape) {
    RunnerSettings settings = realGameSettings();
    Runner runner(settings);
    const platform::Status started = runner.start(1);
    ASSERT_TRUE(started) << started.error();
    engine::World& world = runner.world();
    const int levels = world.buildOrder().count() - 1;
    ASSERT_GE(levels, 53);
    for (int level = 1; level <= levels; ++level) {
        ASSERT_TRUE(world.loadSceneNow(level)) << "level " << level;
        const engine::Camera* camera = world.mainCamera();
        ASSERT_NE(camera, nullptr) << "level " << level;
        const std::vector<engine::Vec3> corners = boardCorners(world);
        ASSERT_GT(corners.size(), 8u * 6) << "level " << level << " has no board";
        for (const Shape& shape : kShapes) {
            world.screen() = {shape.width, shape.height};
            int outside = 0;
            engine::Vec2 worst{0.5f, 0.5f};
            for (const engine::Vec3& corner : corners) {
                const engine::Vec3 s = camera->worldToScreen(corner);
                const engine::Vec2 v = camera->screenToViewport({s.x, s.y});
                if (s.z > 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1) continue;
                ++outside;
                if (std::fabs(v.x - 0.5f) + std::fabs(v.y - 0.5f) > std::fabs(worst.x - 0.5f) + std::fabs(worst.y - 0.5f))
                    worst = v;
            }
            EXPECT_EQ(outside, 0) << "level " << level << " at " << shape.name << ": " << outside << " of "
                                  << corners.size() << " corners out of view, the farthest at viewport (" << worst.x
                                  << ", " << worst.y << ")";
        }
    }
}

// Level 11's scripted aim, bit for bit the same facing at every window size.
TEST(WindowShape, AScriptedDragTurnsTheBallAlikeAtEverySize) {
    std::ifstream in(std::string(DOM_SOURCE_DIR) + "/tests/frontend/fixtures/aim-level11.script");
    std::stringstream script;
    script << in.rdbuf();
    std::vector<engine::Quat> facings;
    for (const Shape& shape : kShapes) {
        RunnerSettings settings = realGameSettings();
        settings.screenWidth = shape.width;
        settings.screenHeight = shape.height;
        Runner runner(settings);
        const platform::Status started = runner.start(11);
        ASSERT_TRUE(started) << started.error();
        const ScriptResult result = runScript(runner, script.str(), -1);
        ASSERT_TRUE(result.ok) << result.error;
        const engine::GameObject* ball = runner.world().findWithTag("Player");
        ASSERT_NE(ball, nullptr);
        facings.push_back(ball->transform().rotation());
    }
    for (size_t i = 1; i < facings.size(); ++i) {
        EXPECT_EQ(facings[i].x, facings[0].x) << kShapes[i].name;
        EXPECT_EQ(facings[i].y, facings[0].y) << kShapes[i].name;
        EXPECT_EQ(facings[i].z, facings[0].z) << kShapes[i].name;
        EXPECT_EQ(facings[i].w, facings[0].w) << kShapes[i].name;
    }
    EXPECT_NE(facings[0].y, 0.0f) << "the drag did not turn the ball";
}

}  // namespace
