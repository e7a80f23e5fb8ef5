#include "engine/physics/Settling.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <type_traits>

#include "engine/physics/Rigidbody.h"

namespace engine {

// A pair of a parked body as Bullet had it: the algorithm with its manifolds,
// and which object was the pair's first (by broadphase id, which a parked
// body keeps). Held by both bodies; `algorithm` is null once the pair is back
// or released.
struct KeptPair {
    const btCollisionObject* first = nullptr;
    const btCollisionObject* second = nullptr;
    btCollisionAlgorithm* algorithm = nullptr;
    btManifoldArray manifolds;
};

namespace {

// Bullet's user index of a settled body.
constexpr int kSettledMark = 1;

// Calls `found` with each collision object whose bounding box meets [lo, hi].
template <class F>
void eachInBox(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi, F&& found) {
    struct Callback : btBroadphaseAabbCallback {
        std::remove_reference_t<F>* found;
        bool process(const btBroadphaseProxy* proxy) override {
            (*found)(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } callback;
    callback.found = &found;
    broadphase.aabbTest(lo, hi, callback);
}

PhysicsBody* bodyOf(const btCollisionObject* object) { return static_cast<PhysicsBody*>(object->getUserPointer()); }

// Where a body may be in the next step: its box, grown by twice its motion of
// the last step and the margin.
void reachOf(const btRigidBody& b, float step, btVector3& lo, btVector3& hi) {
    b.getAabb(lo, hi);
    float radius = 0.5f * float((hi - lo).length());
    float motion = float(b.getLinearVelocity().length() + b.getAngularVelocity().length() * radius);
    btVector3 grow(1, 1, 1);
    grow *= 2 * motion * step + Settling::kMargin;
    lo -= grow;
    hi += grow;
}

}  // namespace

Settling::Settling(btDiscreteDynamicsWorld& world, btDbvtBroadphase& broadphase, btCollisionDispatcher& dispatcher,
                   ManifoldList& manifolds, ContactTracker& contacts, const int64_t& steps)
    : m_world(world),
      m_broadphase(broadphase),
      m_dispatcher(dispatcher),
      m_manifolds(manifolds),
      m_contacts(contacts),
      m_steps(steps),
      // Parked bodies never pair with each other: no pair cache.
      m_parkedPairs(std::make_unique<btNullPairCache>()),
      m_parkedBroadphase(std::make_unique<btDbvtBroadphase>(m_parkedPairs.get())),
      m_parked(std::make_unique<btCollisionWorld>(&dispatcher, m_parkedBroadphase.get(), nullptr)) {}

Settling::~Settling() = default;

bool Settling::isSettledObject(const btCollisionObject& object) { return object.getUserIndex() == kSettledMark; }

void Settling::observe(PhysicsBody& body, const Thresholds& limits, bool moved) {
    const btRigidBody& b = *body.body;
    if (!b.isActive() || (b.getLinearVelocity().length2() < limits.speed * limits.speed &&
                          b.getAngularVelocity().length2() < limits.spin * limits.spin)) {
        body.restSeconds += limits.step;
        if (body.canSettle && body.restSeconds >= limits.seconds) {
            body.candidateAt = m_steps;
            m_candidates.push_back(&body);
        }
        if (moved) m_moved.push_back(&body);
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
    m_waking.clear();
    for (PhysicsBody* body : m_candidates)
        if (body->blockedAt != m_steps) {
            settle(*body);
            m_waking.push_back(body);
        }
    m_candidates.clear();
    // What settled, the settled bodies next to it, which it may have kept in
    // Bullet's world, and those that a slow body brought back park when
    // nothing that can move is near.
    std::vector<PhysicsBody*> settledNow;
    settledNow.swap(m_waking);
    if (settledNow.empty()) return;
    std::vector<PhysicsBody*> retry;
    retry.swap(m_unparked);
    for (PhysicsBody* body : retry) {
        tryPark(*body);
        if (body->settled && !body->parked) m_unparked.push_back(body);
    }
    for (PhysicsBody* body : settledNow) {
        if (!body->settled || body->parked) continue;
        btBroadphaseProxy* proxy = body->body->getBroadphaseHandle();
        btVector3 grow(kMargin, kMargin, kMargin);
        std::vector<PhysicsBody*> near{body};
        eachInBox(m_broadphase, proxy->m_aabbMin - grow, proxy->m_aabbMax + grow, [&](btCollisionObject* object) {
            PhysicsBody* other = bodyOf(object);
            if (other && other != body && other->settled) near.push_back(other);
        });
        for (PhysicsBody* b : near) tryPark(*b);
    }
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
    body.everWoken = true;
    if (body.parked) unpark(body);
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

// ---------------------------------------------------------------- parking

void Settling::tryPark(PhysicsBody& body) {
    if (!body.settled || body.parked || !body.everWoken) return;
    btBroadphaseProxy* proxy = body.body->getBroadphaseHandle();
    btVector3 grow(kMargin, kMargin, kMargin);
    bool blocked = false;
    eachInBox(m_broadphase, proxy->m_aabbMin - grow, proxy->m_aabbMax + grow, [&](btCollisionObject* object) {
        const PhysicsBody* other = bodyOf(object);
        if (!other || other == &body || other->kind == PhysicsBody::Trigger) return;
        if (!other->fixedInPlace()) blocked = true;
    });
    if (!blocked) park(body);
}

void Settling::park(PhysicsBody& body) {
    btRigidBody& b = *body.body;
    btBroadphaseProxy* proxy = b.getBroadphaseHandle();
    body.bulletUid = proxy->m_uniqueId;
    // Its pairs leave the pair cache without their algorithms, which keep
    // their manifolds (out of the dispatcher's list meanwhile).
    std::vector<btCollisionObject*> near;
    eachInBox(m_broadphase, proxy->m_aabbMin, proxy->m_aabbMax, [&](btCollisionObject* object) {
        if (object != &b) near.push_back(object);
    });
    btOverlappingPairCache& pairs = *m_broadphase.getOverlappingPairCache();
    for (btCollisionObject* object : near) {
        PhysicsBody* other = bodyOf(object);
        btBroadphaseProxy* otherProxy = object->getBroadphaseHandle();
        if (!other || !otherProxy) continue;
        btBroadphasePair* pair = pairs.findPair(proxy, otherProxy);
        if (!pair || !pair->m_algorithm) continue;
        auto kept = std::make_shared<KeptPair>();
        kept->first = static_cast<const btCollisionObject*>(pair->m_pProxy0->m_clientObject);
        kept->second = static_cast<const btCollisionObject*>(pair->m_pProxy1->m_clientObject);
        kept->algorithm = pair->m_algorithm;
        pair->m_algorithm = nullptr;
        kept->algorithm->getAllContactManifolds(kept->manifolds);
        for (int i = 0; i < kept->manifolds.size(); ++i) m_manifolds.detach(kept->manifolds[i]);
        body.kept.push_back(kept);
        other->kept.push_back(std::move(kept));
    }
    m_world.removeRigidBody(&b);
    m_parked->addCollisionObject(&b, body.group, body.mask);
    m_parked->updateSingleAabb(&b);  // the box with Bullet's contact threshold, as it had
    body.parked = true;
    ++m_parkedCount;
}

void Settling::unpark(PhysicsBody& body) {
    btRigidBody& b = *body.body;
    m_parked->removeCollisionObject(&b);
    body.parked = false;
    --m_parkedCount;
    // Back with the bodies that move (as it was when it settled) and with
    // its broadphase id, so that its pairs are ordered as before.
    int flags = b.getCollisionFlags();
    b.setCollisionFlags(flags & ~btCollisionObject::CF_STATIC_OBJECT);
    int ids = m_broadphase.m_gid;
    m_broadphase.m_gid = body.bulletUid - 1;
    m_world.addRigidBody(&b, body.group, body.mask);
    m_broadphase.m_gid = ids;
    b.setCollisionFlags(flags);
    b.forceActivationState(ISLAND_SLEEPING);
    m_world.updateSingleAabb(&b);
    // Its kept pairs go on where they were; those with a parked partner wait
    // for it.
    btOverlappingPairCache& pairs = *m_broadphase.getOverlappingPairCache();
    for (auto& kept : body.kept) {
        if (!kept->algorithm) continue;
        auto* other = const_cast<btCollisionObject*>(kept->first == &b ? kept->second : kept->first);
        if (bodyOf(other)->parked) continue;
        btBroadphasePair* pair = pairs.findPair(b.getBroadphaseHandle(), other->getBroadphaseHandle());
        if (pair && !pair->m_algorithm && static_cast<const void*>(pair->m_pProxy0->m_clientObject) == kept->first) {
            pair->m_algorithm = kept->algorithm;
            kept->algorithm = nullptr;
            for (int i = 0; i < kept->manifolds.size(); ++i) m_manifolds.attach(kept->manifolds[i]);
        } else {
            release(*kept);  // apart by now: Bullet makes a new one if they meet
        }
    }
    std::erase_if(body.kept, [](const std::shared_ptr<KeptPair>& k) { return !k->algorithm; });
}

void Settling::release(KeptPair& kept) {
    if (!kept.algorithm) return;
    // The algorithm gives its manifolds back to the dispatcher's list.
    for (int i = 0; i < kept.manifolds.size(); ++i) m_manifolds.attach(kept.manifolds[i]);
    kept.algorithm->~btCollisionAlgorithm();
    m_dispatcher.freeCollisionAlgorithm(kept.algorithm);
    kept.algorithm = nullptr;
}

void Settling::releaseKept(PhysicsBody& body) {
    for (auto& kept : body.kept) release(*kept);
    body.kept.clear();
}

void Settling::unparkAround(const btVector3& lo, const btVector3& hi) {
    m_waking.clear();
    eachInBox(*m_parkedBroadphase, lo, hi, [&](btCollisionObject* object) {
        if (PhysicsBody* body = bodyOf(object)) m_waking.push_back(body);
    });
    for (PhysicsBody* body : m_waking)
        if (body->parked) {
            unpark(*body);
            if (std::find(m_unparked.begin(), m_unparked.end(), body) == m_unparked.end()) m_unparked.push_back(body);
        }
    m_waking.clear();
}

void Settling::unparkAll() {
    std::vector<PhysicsBody*> all;
    const btCollisionObjectArray& objects = m_parked->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) all.push_back(bodyOf(objects[i]));
    for (PhysicsBody* body : all) unpark(*body);
}

bool Settling::takeOut(PhysicsBody& body) {
    if (!body.parked) return false;
    m_parked->removeCollisionObject(body.body.get());
    body.parked = false;
    --m_parkedCount;
    return true;
}

// ---------------------------------------------------------------- waking

void Settling::wakeAround(const btVector3& lo, const btVector3& hi) {
    m_waking.clear();
    auto collect = [&](btCollisionObject* object) {
        auto* body = bodyOf(object);
        if (body && body->settled) m_waking.push_back(body);
    };
    eachInBox(m_broadphase, lo, hi, collect);
    if (m_parkedCount > 0) eachInBox(*m_parkedBroadphase, lo, hi, collect);
    std::vector<PhysicsBody*> waking;
    waking.swap(m_waking);
    for (PhysicsBody* body : waking)
        if (body->settled) unsettle(*body);
}

void Settling::wakeMovers(float step) {
    if (m_settledCount == 0) {
        m_stepMovers.clear();
        return;
    }
    for (size_t i = 0; i < m_movers.size(); ++i) {
        btVector3 lo, hi;
        reachOf(*m_movers[i]->body, step, lo, hi);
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
    // Bodies below the thresholds that still moved: what they may touch is
    // back in Bullet's world (settled, as it would have been).
    if (m_parkedCount > 0)
        for (size_t i = 0; i < m_moved.size(); ++i) {
            btVector3 lo, hi;
            reachOf(*m_moved[i]->body, step, lo, hi);
            unparkAround(lo, hi);
        }
}

void Settling::forget(PhysicsBody& body) {
    if (body.settled) --m_settledCount;
    releaseKept(body);
    for (auto* list : {&m_movers, &m_moved, &m_candidates, &m_stepMovers, &m_unparked})
        list->erase(std::remove(list->begin(), list->end(), &body), list->end());
}

}  // namespace engine
