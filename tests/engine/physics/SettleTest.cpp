// Settling: resting bodies become fixed shapes, and come back as dynamic
// bodies, where they were, when something moves into them or a script acts
// on them. Their pairs and events go on as if they had never settled.
#include "PhysicsScenario.h"

namespace physicstest {
namespace {

class Settling : public PhysicsScenario {
protected:
    // A tall box standing on the floor (y = 0), like a domino.
    GameObject& standing(const std::string& name, const Vec3& at, bool canSettle) {
        GameObject& o = object(name, at + Vec3{0, 0.5f, 0});
        box(o, {0.5f, 1.0f, 0.2f});
        Rigidbody& rb = body(o);
        rb.canSettle = canSettle;
        rb.canSleep = false;  // without settling it stays awake: never still in Bullet's sense
        return o;
    }
    GameObject& crate(const std::string& name, const Vec3& at) {
        GameObject& o = object(name, at);
        box(o, {0.5f, 0.5f, 0.5f});
        body(o).canSettle = true;
        return o;
    }
    void clearWorld() {
        for (GameObject* o : world.objects()) world.destroyImmediate(*o);
    }
    static float tilt(const GameObject& o) {
        float c = std::clamp(Vec3::dot(o.transform().up(), Vec3::up()), -1.0f, 1.0f);
        return std::acos(c) * kRadToDeg;
    }
};

// The same box, hit the same way, once settled and once never still: what
// hits the settled box meets a dynamic one, and both go the same way.
struct Pose {
    Vec3 position;
    float tilt;
};
std::vector<Pose> hitStandingBox(bool canSettle, bool byBall, int& contacts, bool& wasSettled) {
    platform::ScopedServices services(PhysicsScenario::quietServices());
    World world;
    Physics::install(world);
    GameObject& floor = world.createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().size = {20, 1, 20};
    GameObject& standing = world.createObject("Box");
    standing.transform().setPosition({0, 0.5f, 0});
    standing.addComponent<BoxCollider>().size = {0.5f, 1.0f, 0.2f};
    Rigidbody& rb = standing.addComponent<Rigidbody>();
    rb.canSettle = canSettle;
    rb.canSleep = false;  // without settling it stays awake: never still in Bullet's sense
    Listener& events = standing.addComponent<Listener>();
    for (int i = 0; i < 90; ++i) world.frame(1.0f / 60);
    wasSettled = (rb.rest() == Rigidbody::Rest::Settled);
    GameObject& hitter = world.createObject("Hitter");
    if (byBall) {
        hitter.transform().setPosition({0, 0.4f, -2});
        hitter.addComponent<SphereCollider>().radius = 0.4f;
        Rigidbody& ball = hitter.addComponent<Rigidbody>();
        ball.mass = 2;
        ball.continuousCollision = true;
        ball.setVelocity({0, 0, 5});
    } else {
        hitter.transform().setPosition({0, 0.8f, -1});
        hitter.addComponent<BoxCollider>().size = {0.4f, 0.2f, 0.2f};
    }
    std::vector<Pose> out;
    for (int frame = 0; frame < 150; ++frame) {
        if (!byBall && frame < 30) hitter.transform().translate({0, 0, 2.0f / 60}, Space::World);
        world.frame(1.0f / 60);
        float c = std::clamp(Vec3::dot(standing.transform().up(), Vec3::up()), -1.0f, 1.0f);
        out.push_back({standing.transform().position(), std::acos(c) * kRadToDeg});
    }
    contacts = events.count(Event::CollisionEnter, "Hitter");
    return out;
}

TEST(SettledBody, HitAgainMovesAsIfItHadNeverSettled) {
    for (bool byBall : {true, false}) {
        SCOPED_TRACE(byBall ? "ball" : "kinematic mover");
        int settledContacts = 0, awakeContacts = 0;
        bool settled = false, awakeSettled = true;
        auto a = hitStandingBox(true, byBall, settledContacts, settled);
        auto b = hitStandingBox(false, byBall, awakeContacts, awakeSettled);
        ASSERT_TRUE(settled);
        ASSERT_FALSE(awakeSettled);
        float far = 0, turned = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            far = std::max(far, (a[i].position - b[i].position).length());
            turned = std::max(turned, std::fabs(a[i].tilt - b[i].tilt));
        }
        // (Hit while it was still fixed, it would not move at all.)
        EXPECT_LT(far, 0.02f);
        EXPECT_LT(turned, 2.0f);
        EXPECT_GT(a.back().tilt, 80.0f) << "pushed over";
        EXPECT_GE(settledContacts, 1);
        EXPECT_EQ(settledContacts, awakeContacts) << "the same contacts begin";
    }
}

// Every way a script acts on a settled body brings it back at once, where
// it was, and it then does what it was told.
TEST_F(Settling, AScriptThatActsOnItBringsItBack) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> act;
        std::function<void(GameObject&)> check;  // after one more frame
    };
    const Vec3 rest{0, 0.25f, 0};
    const Case cases[] = {
        {"velocity", [](GameObject& o) { o.getComponent<Rigidbody>()->setVelocity({1, 0, 0}); },
         [](GameObject& o) { EXPECT_GT(o.transform().position().x, 0.005f); }},
        {"spin", [](GameObject& o) { o.getComponent<Rigidbody>()->setAngularVelocity({0, 3, 0}); },
         [](GameObject& o) { EXPECT_GT(std::fabs(o.transform().eulerAngles().y), 1.0f); }},
        {"moved", [](GameObject& o) { o.transform().setPosition({0, 2, 0}); },
         [](GameObject& o) { EXPECT_LT(o.transform().position().y, 2.0f) << "falls from where it was put"; }},
        {"mass", [](GameObject& o) { o.getComponent<Rigidbody>()->mass = 3; },
         [&](GameObject& o) { EXPECT_LT((o.transform().position() - rest).length(), 1e-3f) << "no jump"; }},
        {"wakeUp", [](GameObject& o) { o.getComponent<Rigidbody>()->wakeUp(); },
         [&](GameObject& o) { EXPECT_LT((o.transform().position() - rest).length(), 1e-3f) << "no jump"; }},
        {"gravity", [&](GameObject&) { physics.setGravity({0, 9.81f, 0}); },
         [&](GameObject& o) { EXPECT_GT(o.transform().position().y, rest.y + 1e-3f) << "falls upwards"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearWorld();
        physics.setGravity({0, -9.81f, 0});
        floor();
        GameObject& o = crate("Crate", rest + Vec3{0, 0.01f, 0});
        Rigidbody& rb = *o.getComponent<Rigidbody>();
        simulate(1);
        ASSERT_EQ(rb.rest(), Rigidbody::Rest::Settled);
        c.act(o);
        world.frame(1.0f / 60);
        EXPECT_NE(rb.rest(), Rigidbody::Rest::Settled);
        c.check(o);
    }
}

// The contact and the volume of a body survive its settling and coming
// back: one enter each, and one exit when it finally leaves.
TEST_F(Settling, TriggerEnterAndExitComeOnceForABodyThatSettlesInside) {
    floor();
    GameObject& volume = object("Volume", {0, 0.5f, 0});
    box(volume, {2, 1, 2}, true);
    Listener& volumeEvents = listen(volume);
    GameObject& o = crate("Crate", {0, 0.5f, 0});
    Listener& crateEvents = listen(o);
    Rigidbody& rb = *o.getComponent<Rigidbody>();

    simulate(1.5);
    ASSERT_EQ(rb.rest(), Rigidbody::Rest::Settled);
    ASSERT_EQ(physics.overlapping(*volume.getComponent<Collider>()).size(), 1u);
    rb.wakeUp();  // back and settled again
    simulate(1.5);
    ASSERT_EQ(rb.rest(), Rigidbody::Rest::Settled);
    EXPECT_EQ(crateEvents.count(Event::CollisionEnter, "Floor"), 1);
    EXPECT_EQ(volumeEvents.count(Event::TriggerEnter), 1);
    EXPECT_EQ(volumeEvents.count(Event::TriggerExit), 0);

    rb.setVelocity({6, 0, 0});  // out through the side
    simulate(2);
    EXPECT_EQ(volumeEvents.count(Event::TriggerEnter), 1);
    EXPECT_EQ(volumeEvents.count(Event::TriggerExit), 1);
    EXPECT_EQ(crateEvents.count(Event::TriggerExit, "Volume"), 1);
    EXPECT_TRUE(physics.overlapping(*volume.getComponent<Collider>()).empty());
}

// A volume that appears around a body at rest: an asleep body is inside at
// once; a settled one reports nothing until it comes back, and then enters.
TEST_F(Settling, AVolumePlacedAroundARestingBody) {
    for (bool settles : {false, true}) {
        SCOPED_TRACE(settles ? "settled" : "asleep");
        clearWorld();
        floor();
        GameObject& o = crate("Crate", {0, 0.25f, 0});
        Rigidbody& rb = *o.getComponent<Rigidbody>();
        rb.canSettle = settles;
        simulate(3);
        ASSERT_EQ(rb.rest(), settles ? Rigidbody::Rest::Settled : Rigidbody::Rest::Asleep);
        GameObject& volume = object("Volume", {0, 0.5f, 0});
        box(volume, {2, 1, 2}, true);
        Listener& events = listen(volume);
        simulate(0.5);
        EXPECT_EQ(events.count(Event::TriggerEnter), settles ? 0 : 1);
        rb.wakeUp();
        simulate(0.5);
        EXPECT_EQ(events.count(Event::TriggerEnter), 1);
        EXPECT_EQ(events.count(Event::TriggerExit), 0);
    }
}

// What a settled body rests on goes away: it falls.
TEST_F(Settling, ABodyWhoseSupportLeavesFalls) {
    floor();
    GameObject& shelf = object("Shelf", {0, 1, 0});
    box(shelf, {1, 0.2f, 1});
    GameObject& o = crate("Crate", {0, 1.36f, 0});
    simulate(1);
    ASSERT_EQ(o.getComponent<Rigidbody>()->rest(), Rigidbody::Rest::Settled);
    world.destroy(shelf);
    simulate(1);
    EXPECT_NEAR(o.transform().position().y, 0.25f, 0.01f);
}

// Bodies that fell once and settled leave Bullet's world while nothing can
// reach them (the last to settle when a body settles after them). One of them
// woken meets what it rests on in its very first step (it does not sink), and
// what rests on a support that goes away falls.
TEST_F(Settling, BodiesOutOfTheWorldAreThereForWhatWakes) {
    floor();
    GameObject& shelf = object("Shelf", {3, 1, 0});
    box(shelf, {1, 0.2f, 1});
    GameObject& bottom = crate("Bottom", {0, 0.25f, 0});
    GameObject& top = crate("Top", {0, 0.75f, 0});
    GameObject& onShelf = crate("OnShelf", {3, 1.35f, 0});
    simulate(1.5);
    for (GameObject* o : {&bottom, &top, &onShelf}) o->getComponent<Rigidbody>()->wakeUp();
    simulate(1.5);
    crate("Later", {-5, 1, 0});
    simulate(1.5);
    ASSERT_EQ(physics.parkedCount(), 3);

    Vec3 before = top.transform().position();
    top.getComponent<Rigidbody>()->wakeUp();
    world.frame(1.0f / 60);
    EXPECT_LT((top.transform().position() - before).length(), 1e-4f);
    EXPECT_EQ(bottom.getComponent<Rigidbody>()->rest(), Rigidbody::Rest::Settled);

    world.destroy(shelf);
    simulate(1);
    EXPECT_NEAR(onShelf.transform().position().y, 0.25f, 0.01f);
}

// A body at rest does not settle while something moves on it: a ball that
// rolls across a heavy slab keeps the slab in the simulation.
TEST_F(Settling, NothingSettlesWhileAPartnerMoves) {
    floor();
    GameObject& slab = object("Slab", {0, 0.25f, 0});
    box(slab, {6, 0.5f, 1});
    Rigidbody& slabBody = body(slab, 50);
    slabBody.canSettle = true;
    GameObject& rolling = ball({-2.5f, 0.7f, 0}, 0.2f, 0.5f);
    Rigidbody& ballBody = *rolling.getComponent<Rigidbody>();
    for (int frame = 0; frame < 150; ++frame) {
        ballBody.setVelocity({1, 0, 0});
        world.frame(1.0f / 60);
        ASSERT_LT(slabBody.velocity().length(), physics.settleSpeed) << "the slab itself rests";
        ASSERT_NE(slabBody.rest(), Rigidbody::Rest::Settled) << "frame " << frame;
    }
    world.destroy(rolling);
    simulate(1);
    EXPECT_EQ(slabBody.rest(), Rigidbody::Rest::Settled);
}

}  // namespace
}  // namespace physicstest
