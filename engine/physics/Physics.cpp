// The world and its step: Bullet's objects, the fixed-step accumulator and
// the order of one step (sync, Bullet, write-back, pairs, settling,
// callbacks). The bodies live in PhysicsBodies.cpp, the pairs in
// ContactTracker, settling in Settling, queries in PhysicsQueries.cpp.
#include "engine/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Settling.h"

namespace engine {

namespace {

// Bullet's dispatcher, except that a trigger that has not moved learns
// nothing new from a body that cannot move (asleep, settled or fixed): the
// pair is skipped and listed, and keeps the state it had.
class Dispatcher : public btCollisionDispatcher, public Settling::ManifoldList {
public:
    using Skipped = std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>>;
    Dispatcher(btCollisionConfiguration* config, Skipped* skipped, const int64_t* step)
        : btCollisionDispatcher(config), m_skipped(skipped), m_step(step) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        const btCollisionObject* trigger = isTrigger(a) ? a : isTrigger(b) ? b : nullptr;
        const btCollisionObject* other = trigger == a ? b : a;
        if (trigger && !isTrigger(other) && !other->isActive() && trigger->getUserIndex2() != int(*m_step)) {
            // (A settled body's volumes are kept aside by the tracker.)
            if (!Settling::isSettledObject(*other)) m_skipped->emplace_back(trigger, other);
            return false;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }
    // A parked pair's manifold leaves the list and comes back at the place it
    // had (or the end, if the list is shorter now); the others keep their
    // order, which is the order the solver meets them in.
    void detach(btPersistentManifold* manifold) override {
        int at = manifold->m_index1a;
        for (int i = at; i + 1 < m_manifoldsPtr.size(); ++i) {
            m_manifoldsPtr[i] = m_manifoldsPtr[i + 1];
            m_manifoldsPtr[i]->m_index1a = i;
        }
        m_manifoldsPtr.pop_back();
    }
    void attach(btPersistentManifold* manifold, int place) override {
        m_manifoldsPtr.push_back(manifold);
        int i = m_manifoldsPtr.size() - 1;
        for (; i > place && i > 0; --i) {
            m_manifoldsPtr[i] = m_manifoldsPtr[i - 1];
            m_manifoldsPtr[i]->m_index1a = i;
        }
        m_manifoldsPtr[i] = manifold;
        manifold->m_index1a = i;
    }

private:
    static bool isTrigger(const btCollisionObject* o) {
        return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    }
    Skipped* m_skipped;
    const int64_t* m_step;
};

// Bullet's default pools hold 4096 contact manifolds and 4096 collision
// algorithms, allocated and cleared up front: about 4 MB and a fifth of a
// headless run's start-up. A level has at most a few hundred touching pairs;
// past the pool Bullet allocates each one on the heap, so a bigger scene only
// costs an allocation per extra pair.
btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

}  // namespace

Physics::Physics()
    : m_config(std::make_unique<btDefaultCollisionConfiguration>(collisionPools())),
      m_dispatcher(std::make_unique<Dispatcher>(m_config.get(), &m_skippedObjects, &m_steps)),
      m_broadphase(std::make_unique<btDbvtBroadphase>()),
      m_solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      m_world(std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                                        m_config.get())),
      m_slots(std::make_unique<SlotTable>()),
      m_contacts(std::make_unique<ContactTracker>(*m_slots)),
      m_settling(std::make_unique<Settling>(*m_world, static_cast<btDbvtBroadphase&>(*m_broadphase), *m_dispatcher,
                                            static_cast<Dispatcher&>(*m_dispatcher), *m_contacts, m_steps)) {
    m_world->setGravity(bt(m_gravity));
    m_world->getSolverInfo().m_numIterations = 10;
    // Only bodies that may move get their boxes recomputed each step: a
    // fixed collider, a settled or a sleeping body keeps its box. Whatever we
    // move ourselves is awake (movers never sleep) or updated at once.
    m_world->setForceUpdateAllAabbs(false);
    m_settling->onUnsettle = [this](PhysicsBody& body) { wake(*body.record); };
}

Physics::~Physics() {
    for (PhysicsRecord* record : m_quiet)
        if (auto object = record->object.lock()) object->watchTransform(false);
    m_tearingDown = true;
    for (auto& record : m_records) destroyBodies(*record);
}

Physics& Physics::install(World& world) {
    auto physics = std::make_unique<Physics>();
    Physics& ref = *physics;
    world.setPhysics(std::move(physics));
    ref.adopt(world);
    return ref;
}

Physics* Physics::of(const World& world) { return dynamic_cast<Physics*>(world.physics()); }

void Physics::setGravity(const Vec3& g) {
    m_gravity = g;
    wakeAll();
    m_world->setGravity(bt(g));
    for (auto& record : m_records)
        if (record->solid && record->solid->kind == PhysicsBody::Dynamic && !record->solid->useGravity)
            record->solid->body->setGravity(btVector3(0, 0, 0));
}

void Physics::wakeAll() {
    for (auto& record : m_records)
        if (record->solid && record->solid->settled) m_settling->unsettle(*record->solid);
}

void Physics::bringBack(Rigidbody& rigidbody) {
    auto it = m_byObject.find(&rigidbody.gameObject());
    if (it == m_byObject.end()) return;
    PhysicsBody* body = it->second->solid.get();
    if (body && body->settled) m_settling->unsettle(*body);
}

void Physics::simulate(World& world, float frameSeconds) {
    adopt(world);
    double step = fixedTimeStep;
    m_accumulator += std::max(0.0f, frameSeconds);
    // A frame of exactly two steps must not become one and three by rounding.
    int steps = int(std::floor(m_accumulator / step + 1e-4));
    if (steps > maxSubSteps) {
        steps = maxSubSteps;
        m_accumulator = 0;
    } else {
        m_accumulator = std::max(0.0, m_accumulator - steps * step);
    }
    if (steps == 0) sync();
    // Between two steps of a frame only our own code runs unless a callback
    // was delivered: then nothing but the movers' next positions can have
    // changed, and the full comparison of every collider is skipped (unless
    // a collider rides on a dynamic body and has to follow it).
    bool userCodeRan = true;
    for (int i = 0; i < steps; ++i) {
        if (userCodeRan || m_followers) {
            syncAll(steps - i);
        } else {
            for (PhysicsBody* body : m_targets) moveTowardsTarget(*body, steps - i);
            m_targets.erase(
                std::remove_if(m_targets.begin(), m_targets.end(), [](PhysicsBody* b) { return !b->hasTarget; }),
                m_targets.end());
        }
        m_settling->wakeMovers(fixedTimeStep);
        m_skippedObjects.clear();
        m_world->stepSimulation(btScalar(step), 0, btScalar(step));
        ++m_steps;
        writeBack();
        m_touching.clear();
        m_contacts->collect(*m_dispatcher, m_skippedObjects, m_settling->candidateStep(), m_touching);
        m_settling->settleCandidates(m_touching, settleSeconds);
        userCodeRan = m_contacts->deliver();
    }
}

// Dynamic bodies that moved write their pose back to their transforms (and
// carry their triggers along); each one is also looked at for settling.
void Physics::writeBack() {
    m_settling->beginStep();
    mergeWoken();
    const Settling::Thresholds limits{settleSpeed, settleSpin, settleSeconds, fixedTimeStep};
    for (PhysicsRecord* record : m_awake) {
        PhysicsBody* body = record->solid.get();
        if (!body || body->kind != PhysicsBody::Dynamic || body->settled) continue;
        const btTransform& w = body->body->getWorldTransform();
        bool moved = !samePose(w, body->written);
        m_settling->observe(*body, limits, moved);
        if (!moved) continue;
        body->written = w;
        btTransform pose = w * body->offset.inverse();
        Transform& t = record->raw->transform();
        t.setPosition(fromBt(pose.getOrigin()));
        t.setRotation(fromBt(pose.getRotation()));
        record->seenVersion = t.hierarchyVersion();
        for (auto& trigger : record->triggers) {
            btTransform p = pose * trigger->offset;
            trigger->body->setWorldTransform(p);
            trigger->body->setInterpolationWorldTransform(p);
            trigger->body->setUserIndex2(int(m_steps));
            trigger->hasTarget = false;
        }
    }
}

std::vector<Collider*> Physics::overlapping(const Collider& trigger) const { return m_contacts->overlapping(trigger); }

int Physics::parkedCount() const { return m_settling->parkedCount(); }

void Physics::unparkAll() { m_settling->unparkAll(); }

}  // namespace engine
