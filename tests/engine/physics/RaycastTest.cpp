// Ray casts: what they hit, what they skip, and how exact the hit is.
#include "PhysicsScenario.h"

namespace physicstest {
namespace {

// No test on this fixture runs a frame, so every cast has to see colliders, layers and transforms
// as they stand at that moment, with no simulation step in between.
class Raycast : public PhysicsScenario {
protected:
    // Along z through the ball: Back (z -5), Hidden on the ignore-ray-cast
    // layer (z -2.5), Ball (z 0, inside of which rays start), Trigger (z 2.5),
    // Wall (z 5). Off to the side, a wall turned by 30 degrees.
    Raycast() {
        physics.setGravity({0, 0, 0});
        ball({0, 0.5f, 0}, 0.5f, 1.0f);
        box(object("Wall", {0, 0.5f, 5}), {4, 2, 0.2f});
        box(object("Back", {0, 0.5f, -5}), {4, 2, 0.2f});
        box(object("Trigger", {0, 0.5f, 2.5f}), {4, 2, 0.2f}, true);
        GameObject& hidden = object("Hidden", {0, 0.5f, -2.5f});
        box(hidden, {4, 2, 0.2f});
        hidden.setLayer(kIgnoreRaycastLayer);
        // Turned about y, it spans roughly x 8.2 to 11.8 and z 3.9 to 6.1, clear of rays along the
        // z axis and of the table's miss along +x at z 0.
        box(object("Tilted", {10, 0.5f, 5}, {0, 30, 0}), {4, 2, 0.2f});
    }
};

// One row: the arguments of the cast, the trigger setting to put in place before it, and the
// nearest hit expected. When expected is null, distance is not read.
struct RayCase {
    const char* name;
    Vec3 origin, direction;
    float maxDistance;
    bool hitTriggers;  // the global setting
    QueryTriggerInteraction query;
    int layerMask;
    const char* expected;  // object name, or nullptr for no hit
    float distance;
};

TEST_F(Raycast, Table) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto global = QueryTriggerInteraction::UseGlobal;
    // Boxes are 0.2 thick, so the wall centred at z 5 is met at 4.9 and the trigger at 2.4. From
    // the wall's face at 4.9 back to the ball's surface at z 0.5 is 4.4. A collider that holds the
    // start point is not hit: from z 5.0 the ray finds the ball, not the wall. The grazing ray
    // runs towards -x because towards +x it would reach Tilted. The zero direction must miss even
    // with triggers and every layer on.
    const RayCase cases[] = {
        {"from inside the ball, triggers off", {0, 0.5f, 0}, {0, 0, 1}, inf, false, global, kDefaultRaycastLayers, "Wall", 4.9f},
        {"from inside the ball, triggers on", {0, 0.5f, 0}, {0, 0, 1}, inf, true, global, kDefaultRaycastLayers, "Trigger", 2.4f},
        {"global on, query ignores triggers", {0, 0.5f, 0}, {0, 0, 1}, inf, true, QueryTriggerInteraction::Ignore, kDefaultRaycastLayers, "Wall", 4.9f},
        {"global off, query hits triggers", {0, 0.5f, 0}, {0, 0, 1}, inf, false, QueryTriggerInteraction::Collide, kDefaultRaycastLayers, "Trigger", 2.4f},
        {"ignore-ray-cast layer skipped", {0, 0.5f, 0}, {0, 0, -1}, inf, false, global, kDefaultRaycastLayers, "Back", 4.9f},
        {"every layer asked for", {0, 0.5f, 0}, {0, 0, -1}, inf, false, global, ~0, "Hidden", 2.4f},
        {"start on a surface, leaving it", {0, 0.5f, 4.9f}, {0, 0, -1}, inf, false, global, kDefaultRaycastLayers, "Ball", 4.4f},
        {"start on a surface, grazing along it", {0, 0.5f, 4.9f}, {-1, 0, 0}, inf, false, global, kDefaultRaycastLayers, nullptr, 0},
        {"start inside a wall", {0, 0.5f, 5.0f}, {0, 0, -1}, inf, false, global, kDefaultRaycastLayers, "Ball", 4.5f},
        {"unnormalised direction", {0, 0.5f, 0}, {0, 0, 7}, inf, false, global, kDefaultRaycastLayers, "Wall", 4.9f},
        {"miss", {0, 0.5f, 0}, {1, 0, 0}, inf, false, global, kDefaultRaycastLayers, nullptr, 0},
        {"too short", {0, 0.5f, 0}, {0, 0, 1}, 4.0f, false, global, kDefaultRaycastLayers, nullptr, 0},
        {"just long enough", {0, 0.5f, 0}, {0, 0, 1}, 4.95f, false, global, kDefaultRaycastLayers, "Wall", 4.9f},
        {"zero direction", {0, 0.5f, 0}, {0, 0, 0}, inf, true, global, ~0, nullptr, 0},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        physics.queriesHitTriggers = c.hitTriggers;
        auto hit = physics.raycast(c.origin, c.direction, c.maxDistance, c.layerMask, c.query);
        if (!c.expected) {
            // The message dereferences hit, which is sound because gtest evaluates it only when
            // the expectation fails, that is, when there is a hit.
            EXPECT_FALSE(hit.has_value()) << "hit " << hit->collider->gameObject().name();
            continue;
        }
        // A missing hit ends the whole table here, since the lines below dereference it; later
        // rows then do not run.
        ASSERT_TRUE(hit.has_value());
        ASSERT_NE(hit->collider, nullptr);
        EXPECT_EQ(hit->collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.length(), 1.0f, 1e-5f);
        // Only the sign counts, so the direction need not be unit length.
        EXPECT_LT(Vec3::dot(hit->normal, c.direction), 0.0f) << "normal faces the ray";
        // Distance is in world units whatever the direction's length. For {0, 0, 7} the point is
        // at z 4.9; without normalizing it would be expected at 34.3.
        Vec3 expectedPoint = c.origin + c.direction.normalized() * c.distance;
        EXPECT_NEAR(Vec3::distance(hit->point, expectedPoint), 0.0f, 1e-3f);
    }
}

// From z 3 the trigger is already behind the start, and the wall is the only thing ahead. Casting
// the same ray with the wall's collider ignored must therefore find nothing, rather than report
// the wall or stop at it.
TEST_F(Raycast, IgnoredColliderIsSkipped) {
    physics.queriesHitTriggers = false;
    auto first = physics.raycast({0, 0.5f, 3}, {0, 0, 1});
    ASSERT_TRUE(first);
    EXPECT_FALSE(physics.raycast({0, 0.5f, 3}, {0, 0, 1}, 100, kDefaultRaycastLayers,
                                 QueryTriggerInteraction::UseGlobal, first->collider));
}

// The aim path: a ray reflected off a tilted mirror starts exactly on it and
// must go on to what lies beyond, with an exact point and normal.
TEST_F(Raycast, ReflectionOffTiltedWall) {
    physics.queriesHitTriggers = false;
    GameObject& tilted = *world.find("Tilted");
    // The wall's local -z side turned into world space, which is the outward normal of the side
    // the ray meets.
    Vec3 face = tilted.transform().rotation() * Vec3{0, 0, -1};
    Vec3 origin{10, 0.5f, 0};
    auto hit = physics.raycast(origin, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Tilted");
    EXPECT_NEAR(Vec3::distance(hit->normal, face), 0.0f, 1e-4f);
    // The point lies on the front face: 0.1 in front of the wall's centre plane.
    EXPECT_NEAR(Vec3::dot(hit->point - tilted.transform().position(), face), 0.1f, 5e-4f);

    // The ray meets the face 30 degrees off its normal, so the reflection turns it by 120 degrees,
    // to a direction with z -0.5 and an x part of 0.866 in size.
    Vec3 reflected = Vec3::reflect(Vec3{0, 0, 1}, hit->normal);
    box(object("Target", hit->point + reflected * 5), {1, 1, 1});
    // The start point is a rounded result and may lie a hair to either side of the mirror's face;
    // neither may count as a hit.
    auto next = physics.raycast(hit->point, reflected, 100);
    ASSERT_TRUE(next) << "the reflected ray does not stop on the mirror it starts on";
    EXPECT_EQ(next->collider->gameObject().name(), "Target");
    // Target is an unturned unit cube centred 5 along the ray. The ray enters through an x face,
    // 0.5 / 0.866 = 0.58 before the centre, so about 4.42 is expected.
    EXPECT_GT(next->distance, 4.2f);
    EXPECT_LT(next->distance, 4.6f);
}

// Each step changes the one solid collider ahead of the ray and casts again at once. The start
// lies inside the ball, which is skipped, and triggers are off, so a miss means that the wall
// itself is gone from the query.
TEST_F(Raycast, FollowsMovedScaledAndRemovedColliders) {
    physics.queriesHitTriggers = false;
    GameObject& wall = *world.find("Wall");
    wall.transform().setPosition({0, 0.5f, 8});
    auto hit = physics.raycast({0, 0.5f, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 7.9f, 1e-3f) << "a moved static collider is where its transform is";

    // Half the scaled thickness is 1, so the near face moves from 7.9 to 8 - 1 = 7.
    wall.transform().setLocalScale({1, 1, 10});  // 2 m thick now
    hit = physics.raycast({0, 0.5f, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 7.0f, 1e-3f) << "scale applies to the shape";

    wall.getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(physics.raycast({0, 0.5f, 0}, {0, 0, 1}));
    wall.getComponent<BoxCollider>()->setEnabled(true);
    EXPECT_TRUE(physics.raycast({0, 0.5f, 0}, {0, 0, 1}));
    // Deactivating the object must take its collider out just as disabling the collider did, and
    // activating it must bring the collider back.
    wall.setActive(false);
    EXPECT_FALSE(physics.raycast({0, 0.5f, 0}, {0, 0, 1}));
    wall.setActive(true);
    EXPECT_TRUE(physics.raycast({0, 0.5f, 0}, {0, 0, 1}));
    // The wall reference is dead after this call and must not be used below.
    world.destroyImmediate(wall);
    EXPECT_FALSE(physics.raycast({0, 0.5f, 0}, {0, 0, 1}));

    GameObject& late = object("Late", {0, 0.5f, 3});
    auto& sphere = late.addComponent<SphereCollider>();
    // Radius and centre are written after the component was added, so the cast must use their
    // current values: the centre is at z 3 + 1 = 4, and the surface at 4 - 0.25 = 3.75.
    sphere.radius = 0.25f;
    sphere.center = {0, 0, 1};
    hit = physics.raycast({0, 0.5f, 0}, {0, 0, 1});
    ASSERT_TRUE(hit) << "a collider created this frame is hit at once";
    EXPECT_EQ(hit->collider, &sphere);
    EXPECT_NEAR(hit->distance, 3.75f, 1e-3f);
}

}  // namespace
}  // namespace physicstest
