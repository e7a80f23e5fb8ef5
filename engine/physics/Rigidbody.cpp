/*
 * Passes velocity and wake calls to the Bullet body while one exists, keeps the last set
 * velocities for when none does, and reports attaching, detaching and activity changes to the
 * world's Physics.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "engine/World.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {
Vec3 fromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
}  // namespace

Vec3 Rigidbody::velocity() const { return m_body ? fromBt(m_body->getLinearVelocity()) : m_pendingVelocity; }

void Rigidbody::setVelocity(const Vec3& v) {
    m_pendingVelocity = v;
    if (!m_body) return;
    // A sleeping body ignores a new velocity until it is woken.
    wakeUp();
    m_body->setLinearVelocity(btVector3(v.x, v.y, v.z));
}

Vec3 Rigidbody::angularVelocity() const { return m_body ? fromBt(m_body->getAngularVelocity()) : m_pendingAngular; }

void Rigidbody::setAngularVelocity(const Vec3& w) {
    m_pendingAngular = w;
    if (!m_body) return;
    // Waking comes first because Settling::unsettle zeroes both velocities, which would wipe a
    // value written earlier.
    wakeUp();
    m_body->setAngularVelocity(btVector3(w.x, w.y, w.z));
}

Rigidbody::Rest Rigidbody::rest() const {
    // Tested first: settling also puts the body in ISLAND_SLEEPING, so it would otherwise read as
    // Asleep.
    if (m_settled) return Rest::Settled;
    if (m_body && m_body->getActivationState() == ISLAND_SLEEPING) return Rest::Asleep;
    return Rest::Moving;
}

void Rigidbody::wakeUp() {
    if (m_settled) {
        // A settled body has mass 0, so activation alone could not make it move.
        if (Physics* physics = Physics::of(world())) physics->bringBack(*this);
    }
    if (m_body) m_body->activate(true);
}

void Rigidbody::onAttach() {
    if (Physics* physics = Physics::of(world())) physics->objectChanged(gameObject());
}

void Rigidbody::onDetach() {
    // From here velocity() returns the last set value, zero if none was set.
    m_body = nullptr;
    m_settled = false;
    if (Physics* physics = Physics::of(world())) physics->componentLeaving(*this);
}

void Rigidbody::onActiveChanged(bool /*activeAndEnabled*/) {
    if (Physics* physics = Physics::of(world())) physics->objectChanged(gameObject());
}

}  // namespace engine
