// Collision and trigger callbacks: once per start, on both objects, exact
// trigger exits, trigger flags switched at run time.
#include "PhysicsScenario.h"

namespace physicstest {
namespace {

using Callbacks = PhysicsScenario;

TEST_F(Callbacks, BoxFallingOutOfVolumeEntersAndExitsOnce) {
    floor();
    GameObject& volume = object("Volume", {0, 3, 0});
    box(volume, {2, 2, 2}, true);
    Listener& volumeEvents = listen(volume);
    volumeEvents.setEnabled(false);  // disabled behaviours get physics callbacks too
    GameObject& crate = object("Crate", {0, 3.5f, 0});
    box(crate, {0.5f, 0.5f, 0.5f});
    body(crate);
    Listener& crateEvents = listen(crate);

    simulate(3);

    for (Listener* l : {&volumeEvents, &crateEvents}) {
        EXPECT_EQ(l->count(Event::TriggerEnter), 1);
        EXPECT_EQ(l->count(Event::TriggerExit), 1);
    }
    EXPECT_EQ(crateEvents.first(Event::TriggerEnter)->other, "Volume");
    EXPECT_EQ(volumeEvents.first(Event::TriggerExit)->other, "Crate");
    // Exact: the exit comes once the crate's top has passed the volume's
    // bottom (y = 2). Bullet's narrow phase runs at the start of a step, so
    // the crate may have fallen up to two steps further (5.6 m/s * 1/120 s
    // each) by then; a lazy overlap list reports it decimetres late.
    float top = crateEvents.first(Event::TriggerExit)->position.y + 0.25f;
    EXPECT_LT(top, 2.0f);
    EXPECT_GT(top, 2.0f - 0.1f);
    EXPECT_TRUE(physics.overlapping(*volume.getComponent<Collider>()).empty());
}

TEST_F(Callbacks, RestingBodyStaysInsideTriggerWhileAsleep) {
    floor();
    GameObject& volume = object("Volume", {0, 0.5f, 0});
    box(volume, {2, 1, 2}, true);
    Listener& volumeEvents = listen(volume);
    GameObject& crate = object("Crate", {0, 0.25f, 0});
    box(crate, {0.5f, 0.5f, 0.5f});
    Rigidbody& rb = body(crate);

    simulate(4);
    EXPECT_EQ(rb.rest(), Rigidbody::Rest::Asleep);
    EXPECT_EQ(volumeEvents.count(Event::TriggerEnter), 1);
    EXPECT_EQ(volumeEvents.count(Event::TriggerExit), 0);
    ASSERT_EQ(physics.overlapping(*volume.getComponent<Collider>()).size(), 1u);

    // Pushed out through the side: one exit.
    rb.setVelocity({6, 0, 0});
    simulate(2);
    EXPECT_EQ(volumeEvents.count(Event::TriggerEnter), 1);
    EXPECT_EQ(volumeEvents.count(Event::TriggerExit), 1);
}

TEST_F(Callbacks, CollisionEnterOncePerContactStart) {
    GameObject& ground = floor();
    Listener& groundEvents = listen(ground);
    GameObject& crate = object("Crate", {0, 1, 0});
    box(crate, {0.5f, 0.5f, 0.5f});
    body(crate);
    Listener& crateEvents = listen(crate);

    simulate(3);  // lands, settles, rests for seconds of steps
    EXPECT_EQ(crateEvents.count(Event::CollisionEnter, "Floor"), 1);
    EXPECT_EQ(groundEvents.count(Event::CollisionEnter, "Crate"), 1);
    const Event* hit = crateEvents.first(Event::CollisionEnter);
    EXPECT_GT(hit->normal.y, 0.99f) << "the normal points towards the receiving object";
    EXPECT_LT(groundEvents.first(Event::CollisionEnter)->normal.y, -0.99f);
    EXPECT_LT(hit->time, 0.5);

    crate.transform().setPosition({0, 1, 0});  // lifted: a new contact start
    simulate(2);
    EXPECT_EQ(crateEvents.count(Event::CollisionEnter, "Floor"), 2);
    EXPECT_EQ(groundEvents.count(Event::CollisionEnter, "Crate"), 2);
}

// A solid platform becomes a trigger when something lands on it (the
// obstacle a domino makes passable), and a trigger pad becomes solid when
// something enters it (the shadow volume).
TEST_F(Callbacks, TriggerFlagSwitchedBothWays) {
    floor();
    GameObject& platform = object("Platform", {0, 2, 0});
    BoxCollider& platformBox = box(platform, {2, 0.2f, 2});
    listen(platform).onCollision = [&](const Collision&) { platformBox.isTrigger = true; };
    GameObject& faller = object("Faller", {0, 3, 0});
    box(faller, {0.5f, 0.5f, 0.5f});
    body(faller);
    Listener& fallerEvents = listen(faller);

    GameObject& pad = object("Pad", {5, 0.25f, 0});
    BoxCollider& padBox = box(pad, {2, 0.5f, 2}, true);
    listen(pad).onEnter = [&](Collider&) { padBox.isTrigger = false; };
    GameObject& first = object("First", {5.6f, 1.5f, 0.6f});
    box(first, {0.5f, 0.5f, 0.5f});
    body(first);

    simulate(3);
    EXPECT_EQ(fallerEvents.count(Event::CollisionEnter, "Platform"), 1);
    EXPECT_EQ(fallerEvents.count(Event::TriggerEnter, "Platform"), 1) << "the platform became a trigger";
    EXPECT_EQ(fallerEvents.count(Event::TriggerExit, "Platform"), 1);
    EXPECT_NEAR(faller.transform().position().y, 0.25f, 0.02f) << "fell through onto the floor";
    EXPECT_FALSE(padBox.isTrigger);

    GameObject& second = object("Second", {4.4f, 1.2f, -0.6f});
    box(second, {0.5f, 0.5f, 0.5f});
    body(second);
    Listener& secondEvents = listen(second);
    simulate(2);
    EXPECT_EQ(secondEvents.count(Event::CollisionEnter, "Pad"), 1);
    EXPECT_EQ(secondEvents.count(Event::TriggerEnter), 0);
    EXPECT_NEAR(second.transform().position().y, 0.75f, 0.02f) << "landed on the now solid pad";
}

TEST_F(Callbacks, MassChangeWhileMoving) {
    physics.setGravity({0, 0, 0});
    GameObject& ball = this->ball({0, 0, 0}, 0.4f, 2.0f);
    Rigidbody& rb = *ball.getComponent<Rigidbody>();
    rb.setVelocity({0, 0, 3});
    GameObject& crate = object("Crate", {0, 0, 3});
    box(crate, {1, 1, 1});
    Rigidbody& crateBody = body(crate, 1.0f);

    simulate(0.25);
    EXPECT_NEAR(rb.velocity().z, 3.0f, 1e-4f);
    rb.mass = 0.1f;
    simulate(0.25);
    EXPECT_NEAR(rb.velocity().z, 3.0f, 1e-4f) << "a mass change keeps the velocity";
    EXPECT_NEAR(ball.transform().position().z, 1.5f, 0.01f);
    simulate(1.5);
    // Plastic impact, momentum kept: 0.1 * 3 / 1.1, not 2 * 3 / 3.
    EXPECT_NEAR(crateBody.velocity().z, 0.1f * 3 / 1.1f, 0.05f);
}

TEST_F(Callbacks, CallbacksMayDestroyAndDeactivate) {
    floor();
    std::vector<GameObject*> crates;
    for (int i = 0; i < 4; ++i) {
        GameObject& c = object("Crate" + std::to_string(i), {float(i) * 2, 1, 0});
        box(c, {0.5f, 0.5f, 0.5f});
        body(c);
        crates.push_back(&c);
    }
    // Each reacts to its landing: destroy now, destroy at frame end,
    // deactivate, or remove its own collider.
    listen(*crates[0]).onCollision = [&](const Collision&) { world.destroyImmediate(*crates[0]); };
    listen(*crates[1]).onCollision = [&](const Collision&) { world.destroy(*crates[1]); };
    listen(*crates[2]).onCollision = [&](const Collision&) { crates[2]->setActive(false); };
    listen(*crates[3]).onCollision = [&](const Collision&) { world.destroyImmediate(*crates[3]); };
    simulate(1);
    EXPECT_EQ(world.find("Crate0"), nullptr);
    EXPECT_EQ(world.find("Crate1"), nullptr);
    EXPECT_EQ(world.find("Crate2"), nullptr);
    EXPECT_NE(world.find("Crate2", true), nullptr);
    EXPECT_FALSE(physics.raycast({4, 5, 0}, {0, -1, 0})->collider->gameObject().name() == "Crate2");
    crates[2]->setActive(true);
    auto hit = physics.raycast({4, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Crate2") << "back in the world when active again";
}

// A trigger moved by its transform sweeps over a crate that has long been
// asleep: one enter, one exit, and the crate stays put.
TEST_F(Callbacks, MovingTriggerPassesSleepingBody) {
    floor();
    GameObject& crate = object("Crate", {0, 0.25f, 0});
    box(crate, {0.5f, 0.5f, 0.5f});
    Rigidbody& rb = body(crate);
    Listener& crateEvents = listen(crate);
    simulate(3);
    ASSERT_EQ(rb.rest(), Rigidbody::Rest::Asleep);
    GameObject& sweep = object("Sweep", {-3, 0.5f, 0});
    box(sweep, {1, 1, 1}, true);
    for (int i = 0; i < 120; ++i) {
        sweep.transform().translate({3.0f / 60, 0, 0}, Space::World);
        world.frame(1.0f / 60);
    }
    EXPECT_EQ(crateEvents.count(Event::TriggerEnter, "Sweep"), 1);
    EXPECT_EQ(crateEvents.count(Event::TriggerExit, "Sweep"), 1);
    EXPECT_NEAR(crate.transform().position().x, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace physicstest
