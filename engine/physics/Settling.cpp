#include "engine/physics/Settling.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Bullet's user index of a settled body.
constexpr int kSettledMark = 1;

// Calls `found` with each collision object whose bounding box meets [lo, hi].
template <class F>
void eachInBox(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi, F&& found) {
    struct Callback : btBroadphaseAabbCallback {
        F* found;
        bool process(const btBroadphaseProxy* proxy) override {
            (*found)(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } callback;
    callback.found = &found;
    broadphase.aabbTest(lo, hi, callback);
}

}  // namespace

bool Settling::isSettledObject(const btCollisionObject& object) { return object.getUserIndex() == kSettledMark; }

void Settling::observe(PhysicsBody& body, const Thresholds& limits) {
    const btRigidBody& b = *body.body;
    if (!b.isActive() || (b.getLinearVelocity().length2() < limits.speed * limits.speed &&
                          b.getAngularVelocity().length2() < limits.spin * limits.spin)) {
        body.restSeconds += limits.step;
        if (body.canSettle && body.restSeconds >= limits.seconds) {
            body.candidateAt = m_steps;
            m_candidates.push_back(&body);
        }
    } else {
        body.restSeconds = 0;
        m_movers.push_back(&body);
    }
}

bool Settling::calm(const PhysicsBody& body, float restSeconds) const {
    switch (body.kind) {
    case PhysicsBody::Static: return !body.moved || body.body->getUserIndex2() < int(m_steps) - 1;
    case PhysicsBody::Kinematic: return body.body->getUserIndex2() < int(m_steps) - 1;
    case PhysicsBody::Dynamic: return body.settled || body.restSeconds >= restSeconds;
    case PhysicsBody::Trigger: return true;
    }
    return true;
}

void Settling::settleCandidates(const ContactTracker::BodyPairs& touching, float restSeconds) {
    // A body settles only when all it touches rests too.
    for (auto [b0, b1] : touching) {
        if (b0->candidateAt == m_steps && !calm(*b1, restSeconds)) b0->blockedAt = m_steps;
        if (b1->candidateAt == m_steps && !calm(*b0, restSeconds)) b1->blockedAt = m_steps;
    }
    for (PhysicsBody* body : m_candidates)
        if (body->blockedAt != m_steps) settle(*body);
    m_candidates.clear();
}

void Settling::settle(PhysicsBody& body) {
    btRigidBody& b = *body.body;
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setMassProps(0, btVector3(0, 0, 0));  // also flags it static
    b.updateInertiaTensor();
    b.setInterpolationWorldTransform(b.getWorldTransform());
    b.forceActivationState(ISLAND_SLEEPING);
    b.setUserIndex(kSettledMark);
    body.settled = true;
    body.rigidbody->m_settled = true;
    ++m_settledCount;
    m_contacts.freeze(body);
}

void Settling::unsettle(PhysicsBody& body) {
    btRigidBody& b = *body.body;
    btVector3 inertia;
    body.shape->calculateLocalInertia(body.mass, inertia);
    b.setMassProps(body.mass, inertia);
    b.updateInertiaTensor();
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setInterpolationWorldTransform(b.getWorldTransform());
    b.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    b.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b.forceActivationState(body.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    b.setDeactivationTime(0);
    b.setUserIndex(-1);
    body.settled = false;
    body.restSeconds = 0;
    body.rigidbody->m_settled = false;
    --m_settledCount;
    m_contacts.thaw(body);
    if (onUnsettle) onUnsettle(body);
}

void Settling::wakeAround(const btVector3& lo, const btVector3& hi) {
    m_waking.clear();
    eachInBox(m_broadphase, lo, hi, [&](btCollisionObject* object) {
        auto* body = static_cast<PhysicsBody*>(object->getUserPointer());
        if (body && body->settled) m_waking.push_back(body);
    });
    for (PhysicsBody* body : m_waking)
        if (body->settled) unsettle(*body);
    m_waking.clear();
}

void Settling::wakeMovers(float step) {
    if (m_settledCount == 0) {
        m_stepMovers.clear();
        return;
    }
    constexpr float kMargin = 0.02f;
    auto reach = [&](const btRigidBody& b, btVector3& lo, btVector3& hi) {
        b.getAabb(lo, hi);
        float radius = 0.5f * float((hi - lo).length());
        float motion = float(b.getLinearVelocity().length() + b.getAngularVelocity().length() * radius);
        btVector3 grow(1, 1, 1);
        grow *= 2 * motion * step + kMargin;
        lo -= grow;
        hi += grow;
    };
    for (size_t i = 0; i < m_movers.size(); ++i) {
        btVector3 lo, hi;
        reach(*m_movers[i]->body, lo, hi);
        wakeAround(lo, hi);
    }
    // Kinematic movers: from where they were to where they are now, and as
    // far again.
    for (PhysicsBody* mover : m_stepMovers) {
        const btRigidBody& b = *mover->body;
        btVector3 lo, hi, plo, phi;
        mover->shape->getAabb(b.getWorldTransform(), lo, hi);
        mover->shape->getAabb(b.getInterpolationWorldTransform(), plo, phi);
        lo.setMin(plo);
        hi.setMax(phi);
        float motion = float((b.getWorldTransform().getOrigin() - b.getInterpolationWorldTransform().getOrigin()).length() +
                             0.5 * (hi - lo).length() *
                                 b.getWorldTransform().getRotation().angleShortestPath(
                                     b.getInterpolationWorldTransform().getRotation()));
        btVector3 grow(1, 1, 1);
        grow *= motion + kMargin;
        wakeAround(lo - grow, hi + grow);
    }
    m_stepMovers.clear();
}

void Settling::forget(PhysicsBody& body) {
    if (body.settled) --m_settledCount;
    for (auto* list : {&m_movers, &m_candidates, &m_stepMovers})
        list->erase(std::remove(list->begin(), list->end(), &body), list->end());
}

}  // namespace engine
