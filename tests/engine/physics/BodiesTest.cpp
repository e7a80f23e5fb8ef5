// Bodies and colliders as scenes and code make them: scene fields, shapes,
// kinematic movers, several colliders on one body, world life cycle,
// repeatable results.
#include "PhysicsScenario.h"

#include "engine/physics/PhysicsComponents.h"

namespace physicstest {
namespace {

using Bodies = PhysicsScenario;

TEST_F(Bodies, SceneFieldsReachTheComponents) {
    ComponentRegistry registry;
    registerPhysicsComponents(registry);
    // The registry has to be filled and set before the scene is built, since the scene names its
    // components only by type strings.
    world.setRegistry(registry);
    auto scene = SceneJson::parse(R"({"name": "s", "objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [
            {"type": "BoxCollider", "size": [20, 1, 20], "friction": 0.8, "restitution": 0.1}]},
        {"name": "Ball", "position": [0, 0.4, 0], "components": [
            {"type": "SphereCollider", "radius": 0.4, "center": [0, 0, 0]},
            {"type": "Rigidbody", "mass": 2, "drag": 0, "angularDrag": 0, "useGravity": true,
             "continuousCollision": true, "canSleep": false, "velocity": [0, 0, 3]}]},
        {"name": "Pill", "position": [5, 1, 0], "components": [
            {"type": "CapsuleCollider", "radius": 0.25, "height": 2, "direction": 1, "isTrigger": true}]},
        {"name": "Mover", "position": [-5, 0.5, 0], "components": [
            {"type": "BoxCollider"}, {"type": "Rigidbody", "isKinematic": true, "freezeRotation": true}]}]})");
    const platform::Status built = world.instantiateScene(scene);
    ASSERT_TRUE(built) << built.error();

    auto* floorBox = world.find("Floor")->getComponent<BoxCollider>();
    EXPECT_EQ(floorBox->size, (Vec3{20, 1, 20}));
    EXPECT_FLOAT_EQ(floorBox->friction, 0.8f);
    EXPECT_FLOAT_EQ(floorBox->restitution, 0.1f);
    auto* rb = world.find("Ball")->getComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass, 2);
    EXPECT_TRUE(rb->continuousCollision);
    EXPECT_FALSE(rb->canSleep);
    EXPECT_TRUE(world.find("Pill")->getComponent<CapsuleCollider>()->isTrigger);
    EXPECT_TRUE(world.find("Mover")->getComponent<Rigidbody>()->isKinematic);

    simulate(1);
    // A solid ball that starts without spin keeps 5/7 of its speed once friction has it rolling,
    // about 2.1 of the 3, so it covers a little over 2 in the second.
    EXPECT_GT(world.find("Ball")->transform().position().z, 2.0f) << "the scene's velocity set it rolling";
    EXPECT_NEAR(world.find("Ball")->transform().position().y, 0.4f, 0.01f) << "resting on the floor";
    // The pill is a trigger, so the ray below needs this setting to report it.
    physics.queriesHitTriggers = true;
    auto hit = physics.raycast({5, 1, -3}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Pill");
    // The ray starts 3 in front of the pill's axis and meets its surface one radius, 0.25,
    // earlier.
    EXPECT_NEAR(hit->distance, 2.75f, 1e-3f);
}

// A kinematic body and a plain collider, both moved by their transform
// every frame, carry a resting box along at their speed.
TEST_F(Bodies, MoversPushAtTheirSpeed) {
    // Both rounds share one world. The floor is made in the first round and stays for the second,
    // and the pairs stand 10 apart in x so that they do not touch.
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic rigid body" : "static collider");
        float x = kinematic ? 10.0f : 0.0f;
        if (!kinematic) floor();
        GameObject& pusher = object(kinematic ? "Kinematic" : "Static", {x, 0.5f, 0});
        box(pusher, {1, 1, 1});
        if (kinematic) body(pusher).isKinematic = true;
        GameObject& crate = object("Crate", {x, 0.25f, 1.5f});
        box(crate, {0.5f, 0.5f, 0.5f});
        Rigidbody& rb = body(crate);
        // Lets the crate settle first, so the pusher meets a body at rest.
        simulate(0.5);
        for (int i = 0; i < 90; ++i) {
            // 3/60 per frame at 60 frames a second is a speed of 3, though no velocity is ever
            // set; 90 frames add up to 4.5.
            pusher.transform().translate({0, 0, 3.0f / 60}, Space::World);
            world.frame(1.0f / 60);
        }
        EXPECT_NEAR(rb.velocity().z, 3.0f, 0.3f);
        // Touching, the centres are 0.5 + 0.25 = 0.75 apart in z; the bound of 0.7 allows a slight
        // overlap while pushing.
        EXPECT_GT(crate.transform().position().z, pusher.transform().position().z + 0.7f);
        EXPECT_NEAR(pusher.transform().position().z, 4.5f, 1e-4f) << "a mover is never moved by physics";
    }
}

TEST_F(Bodies, SeveralCollidersMakeOneBody) {
    floor();
    GameObject& dumbbell = object("Dumbbell", {0, 0.6f, 0});
    auto& left = dumbbell.addComponent<SphereCollider>();
    left.radius = 0.3f;
    // The two centres lie at equal distances either side of the object's origin, so the body
    // balances and its origin comes to rest one radius, 0.3, above the floor.
    left.center = {-1, 0, 0};
    auto& right = dumbbell.addComponent<SphereCollider>();
    right.radius = 0.3f;
    right.center = {1, 0, 0};
    body(dumbbell, 2);
    Listener& events = listen(dumbbell);
    simulate(3);
    // Lands on both balls, level, and stays there as one body.
    EXPECT_NEAR(dumbbell.transform().position().y, 0.3f, 0.01f);
    EXPECT_NEAR(dumbbell.transform().position().x, 0.0f, 0.05f);
    EXPECT_EQ(events.count(Event::CollisionEnter, "Floor"), 2) << "one contact start per collider";
    // A query names the collider that was hit and not just the body, so a ray down over each ball
    // must return that ball's own component.
    auto hit = physics.raycast({1, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &right);
    hit = physics.raycast({-1, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &left);
}

// A small fast ball crosses more than its diameter and a thin wall's
// thickness in one step: only the swept test stops it.
TEST_F(Bodies, ContinuousCollisionStopsFastBall) {
    // Without gravity the shot flies straight along z at the height of the wall's centre.
    physics.setGravity({0, 0, 0});
    for (bool swept : {false, true}) {
        SCOPED_TRACE(swept ? "continuous" : "discrete");
        float x = swept ? 5.0f : 0.0f;
        box(object("Wall", {x, 0, 5}), {2, 2, 0.05f});
        GameObject& shot = object("Shot", {x, 0, 0});
        shot.addComponent<SphereCollider>().radius = 0.1f;
        Rigidbody& rb = body(shot, 0.2f);
        rb.continuousCollision = swept;
        // With two physics steps per 1/60 s frame this is 0.5 per step, against 0.2 for the ball's
        // diameter plus 0.05 for the wall.
        rb.setVelocity({0, 0, 60});
        simulate(0.5);
        if (swept) EXPECT_LT(shot.transform().position().z, 5.0f);
        else EXPECT_GT(shot.transform().position().z, 5.0f) << "tunnels without the swept test";
    }
}

// A collider follows every ancestor, not only its parent.
TEST_F(Bodies, AncestorsMoveTheColliderBelowThem) {
    for (const int depth : {1, 2}) {
        SCOPED_TRACE("collider " + std::to_string(depth) + " level(s) below the moved object");
        GameObject& root = object("Parent" + std::to_string(depth), {0, 0, 0});
        GameObject* holder = &root;
        // With depth 1 the collider sits on a child of the moved root, with depth 2 on a
        // grandchild.
        for (int level = 0; level < depth; ++level)
            holder = &world.createObject("Child", &holder->transform());
        // Only the lowest object is offset, so the collider is 3 from the root at either depth and
        // the same rays serve both rounds.
        holder->transform().setLocalPosition({0, 0, 3});
        box(*holder, {1, 1, 1});
        // The hit shows that physics already knows the collider at its old place before the root
        // turns.
        ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}));
        root.transform().setEulerAngles({0, 90, 0});  // the collider swings round to +x
        // No frame runs between the turn and this ray, so the query itself has to take in the new
        // place.
        EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}));
        auto hit = physics.raycast({0, 0, 0}, {1, 0, 0});
        ASSERT_TRUE(hit);
        // The box's centre is 3 away and its near face half a unit closer.
        EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
        // This also clears the way for the next round, whose collider starts at the same place
        // while this root stays in the world.
        root.setActive(false);
        EXPECT_FALSE(physics.raycast({0, 0, 0}, {1, 0, 0})) << "inactive with its ancestor";
    }
}

// A collider that has rested long enough to leave the per-step sync still
// takes every change at once: its transform reports itself, its fields are
// compared with what they were.
TEST_F(Bodies, AColliderAtRestTakesEveryChangeAtOnce) {
    struct Case {
        const char* name;
        std::function<void(GameObject&, BoxCollider&)> change;
        // The unchanged wall would be hit at 5 - 0.5 = 4.5, a value no case expects, so a missed
        // change shows up. A depth of 3 brings the near face to 5 - 1.5 = 3.5, and so does a
        // centre moved by -1.
        float distance;  // to the wall along the ray; 0: no hit
    };
    const Case cases[] = {
        {"moved", [](GameObject& o, BoxCollider&) { o.transform().setPosition({0, 0.5f, 7}); }, 6.5f},
        {"scaled", [](GameObject& o, BoxCollider&) { o.transform().setLocalScale({1, 1, 3}); }, 3.5f},
        {"resized", [](GameObject&, BoxCollider& c) { c.size = {2, 1, 3}; }, 3.5f},
        {"centre", [](GameObject&, BoxCollider& c) { c.center = {0, 0, -1}; }, 3.5f},
        {"a trigger now", [](GameObject&, BoxCollider& c) { c.isTrigger = true; }, 0},
        {"disabled", [](GameObject&, BoxCollider& c) { c.setEnabled(false); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& wall = object("Wall", {0, 0.5f, 5});
        BoxCollider& collider = box(wall, {2, 1, 1});
        // Half a second of rest takes the collider out of the per-step sync; without it the case
        // would not test the late change.
        simulate(0.5);
        c.change(wall, collider);
        // Triggers are ignored explicitly, so the case that turns the wall into a trigger counts
        // as a miss whatever the world's own setting is.
        auto hit = physics.raycast({0, 0.5f, 0}, {0, 0, 1}, 100, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore);
        if (c.distance == 0) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        }
        // The next case puts its wall in the same place, and this one would stand in the ray's
        // way.
        world.destroyImmediate(wall);
    }
    // A material change of the floor under a sliding crate.
    GameObject& ground = floor();
    GameObject& crate = object("Crate", {0, 0.25f, 0});
    box(crate, {0.5f, 0.5f, 0.5f});
    Rigidbody& rb = body(crate);
    simulate(1);
    // The crate's own friction stays as it was, so zero on one side has to be enough to let the
    // pair slide.
    ground.getComponent<BoxCollider>()->friction = 0;
    // The crate has been resting for a second, so setting the velocity must also get it moving
    // again.
    rb.setVelocity({2, 0, 0});
    simulate(0.5);
    EXPECT_NEAR(rb.velocity().x, 2.0f, 0.05f) << "slides without friction";

    // A change made while another world steps first is still this world's.
    World other;
    Physics& otherPhysics = Physics::install(other);
    GameObject& wall = object("Wall", {0, 0.5f, 5});
    BoxCollider& collider = box(wall, {2, 1, 1});
    simulate(0.5);
    // The order matters here: the field changes, the other world steps, and only then is this
    // world asked. A step of the wrong world must not use up the change.
    collider.size = {2, 1, 3};
    other.frame(1.0f / 60);
    // One frame of 1/60 s makes two steps of 1/120 s, which proves that the other world really did
    // step.
    EXPECT_EQ(otherPhysics.stepCount(), 2);
    auto hit = physics.raycast({0, 0.5f, 0}, {0, 0, 1}, 100, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 3.5f, 1e-3f);
}

// Dominoes of the same line in two fresh worlds end exactly alike: replays
// of a level are repeatable.
TEST(PhysicsRepeat, TwoWorldsGiveIdenticalResults) {
    // Builds its services and its world anew on each call, so nothing carries over from the first
    // run to the second.
    auto run = [] {
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        // Declared before the world, so the world is torn down while the services are still in
        // place.
        platform::ScopedServices services(std::move(set));
        World world;
        Physics::install(world);
        GameObject& f = world.createObject("Floor");
        f.transform().setPosition({0, -0.5f, 0});
        f.addComponent<BoxCollider>().size = {20, 1, 40};
        std::vector<GameObject*> dominoes;
        for (int i = 0; i < 12; ++i) {
            GameObject& d = world.createObject("Dom");
            // Dominoes 0.6 apart and 0.2 thick leave gaps of 0.4, well below their height of 1, so
            // a falling one reaches the next. The last stands at z = 7.6, and the floor ends at
            // 20.
            d.transform().setPosition({0, 0.5f, 1.0f + i * 0.6f});
            d.addComponent<BoxCollider>().size = {0.5f, 1.0f, 0.2f};
            d.addComponent<Rigidbody>();
            dominoes.push_back(&d);
        }
        GameObject& ball = world.createObject("Ball");
        ball.transform().setPosition({0, 0.4f, -0.5f});
        ball.addComponent<SphereCollider>().radius = 0.4f;
        auto& rb = ball.addComponent<Rigidbody>();
        rb.mass = 2;
        rb.continuousCollision = true;
        ball.getComponent<Rigidbody>()->setVelocity({0, 0, 5});
        // 240 frames are four seconds.
        for (int i = 0; i < 240; ++i) world.frame(1.0f / 60);
        std::vector<float> out;
        for (GameObject* d : dominoes) {
            Vec3 p = d->transform().position();
            Quat q = d->transform().rotation();
            // Seven numbers per domino, in the order they were created, so both runs line up
            // element by element.
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    // The comparison is exact, without a tolerance: a difference in the last bit fails it, and so
    // does a NaN, which never equals itself.
    EXPECT_EQ(run(), run());
}

TEST_F(Bodies, ReplacedPhysicsTakesInExistingObjects) {
    floor();
    GameObject& crate = object("Crate", {0, 2, 0});
    box(crate, {0.5f, 0.5f, 0.5f});
    body(crate);
    // Falling from 2 to 0.25 takes about 0.6 s, so the crate is still in the air when physics is
    // replaced and has to finish its fall under the new one.
    simulate(0.2);
    Physics& second = Physics::install(world);  // the first one is gone now
    simulate(2);
    EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.01f);
    // Asks the new instance directly, to show that it holds the existing colliders for queries as
    // well as for the simulation.
    EXPECT_TRUE(second.raycast({0, 5, 0}, {0, -1, 0}));
}

}  // namespace
}  // namespace physicstest
