#pragma once
// A small physics world for the tests: floor, boxes, ball, domino lines,
// simulate(seconds) in frames of 1/60 s, and a listener behaviour that
// records every physics callback and checks its contract on each call.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "platform/Services.h"

namespace physicstest {

using namespace engine;

struct Event {
    enum Kind { CollisionEnter, TriggerEnter, TriggerExit } kind;
    std::string other;  // the other object's name
    double time;
    Vec3 position;  // the listener's object, at the callback
    Vec3 normal;
};

// Records the callbacks its object gets. Contract checked on every call: the
// other collider and its object are live and not this object; a collision
// normal is unit length; a trigger pair is entered before it is left, and
// never entered twice without an exit between.
class Listener : public Behaviour {
public:
    std::vector<Event> events;
    std::function<void(const Collision&)> onCollision;
    std::function<void(Collider&)> onEnter, onExit;

    void onCollisionEnter(const Collision& c) override {
        EXPECT_NE(c.collider, nullptr);
        EXPECT_NE(c.gameObject, nullptr);
        if (!c.collider || !c.gameObject) return;
        EXPECT_EQ(&c.collider->gameObject(), c.gameObject);
        EXPECT_NE(c.gameObject, &gameObject());
        EXPECT_NEAR(c.normal.length(), 1.0f, 1e-3f);
        events.push_back({Event::CollisionEnter, c.gameObject->name(), now(), transform().position(), c.normal});
        if (onCollision) onCollision(c);
    }
    void onTriggerEnter(Collider& other) override {
        check(other);
        EXPECT_EQ(inside(other.gameObject().name()), 0) << gameObject().name() << " entered twice by " << other.gameObject().name();
        events.push_back({Event::TriggerEnter, other.gameObject().name(), now(), transform().position(), {}});
        if (onEnter) onEnter(other);
    }
    void onTriggerExit(Collider& other) override {
        check(other);
        EXPECT_EQ(inside(other.gameObject().name()), 1) << gameObject().name() << " left by " << other.gameObject().name()
                                                        << " without an enter";
        events.push_back({Event::TriggerExit, other.gameObject().name(), now(), transform().position(), {}});
        if (onExit) onExit(other);
    }

    int count(Event::Kind kind, const std::string& other = "") const {
        int n = 0;
        for (auto& e : events)
            if (e.kind == kind && (other.empty() || e.other == other)) ++n;
        return n;
    }
    const Event* first(Event::Kind kind, const std::string& other = "") const {
        for (auto& e : events)
            if (e.kind == kind && (other.empty() || e.other == other)) return &e;
        return nullptr;
    }

private:
    void check(Collider& other) {
        EXPECT_FALSE(other.isDestroyed());
        EXPECT_NE(&other.gameObject(), &gameObject());
    }
    int inside(const std::string& other) const {
        return count(Event::TriggerEnter, other) - count(Event::TriggerExit, other);
    }
    double now() const { return world().time().time(); }
};

class PhysicsScenario : public ::testing::Test {
public:
    static std::unique_ptr<platform::ServiceSet> quietServices() {
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        return set;
    }

protected:
    PhysicsScenario() : services(quietServices()), physics(Physics::install(world)) {}

    void simulate(double seconds, float frame = 1.0f / 60.0f) {
        int frames = int(seconds / frame + 0.5);
        for (int i = 0; i < frames; ++i) world.frame(frame);
    }

    GameObject& object(const std::string& name, const Vec3& position, const Vec3& euler = {}) {
        GameObject& o = world.createObject(name);
        o.transform().setPosition(position);
        o.transform().setEulerAngles(euler);
        return o;
    }

    BoxCollider& box(GameObject& o, const Vec3& size, bool trigger = false) {
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return c;
    }

    // A static floor whose top is at y = 0.
    GameObject& floor(float friction = 0.6f) {
        GameObject& f = object("Floor", {0, -0.5f, 0});
        box(f, {100, 1, 400}).friction = friction;
        return f;
    }

    Rigidbody& body(GameObject& o, float mass = 1) {
        auto& rb = o.addComponent<Rigidbody>();
        rb.mass = mass;
        return rb;
    }

    GameObject& ball(const Vec3& position, float radius = 0.4f, float mass = 2.0f) {
        GameObject& b = object("Ball", position);
        b.setTag("Player");
        b.addComponent<SphereCollider>().radius = radius;
        body(b, mass).continuousCollision = true;
        return b;
    }

    Listener& listen(GameObject& o) { return o.addComponent<Listener>(); }

    platform::ScopedServices services;
    World world;
    Physics& physics;
};

}  // namespace physicstest
