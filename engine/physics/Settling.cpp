#include "engine/physics/Settling.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <type_traits>

#include "engine/physics/Rigidbody.h"

namespace engine {

// A pair of a parked body as Bullet had it: the algorithm with its manifolds
// and their places in the dispatcher's list, and which object was the pair's
// first (by broadphase id, which a parked body keeps). Held by both bodies;
// `algorithm` is null once the pair is back or released.
struct KeptPair {
    const btCollisionObject* first = nullptr;
    const btCollisionObject* second = nullptr;
    btCollisionAlgorithm* algorithm = nullptr;
    btManifoldArray manifolds;
    std::vector<int> places;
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
    std::vector<PhysicsBody*> parking;
    auto consider = [&](PhysicsBody& body) {
        if (body.parking || !mayPark(body)) return;
        body.parking = true;
        parking.push_back(&body);
    };
    std::vector<PhysicsBody*> retry;
    retry.swap(m_unparked);
    for (PhysicsBody* body : retry) consider(*body);
    for (PhysicsBody* body : settledNow) {
        if (!body->settled || body->parked) continue;
        btBroadphaseProxy* proxy = body->body->getBroadphaseHandle();
        btVector3 grow(kMargin, kMargin, kMargin);
        std::vector<PhysicsBody*> near{body};
        eachInBox(m_broadphase, proxy->m_aabbMin - grow, proxy->m_aabbMax + grow, [&](btCollisionObject* object) {
            PhysicsBody* other = bodyOf(object);
            if (other && other != body && other->settled) near.push_back(other);
        });
        for (PhysicsBody* b : near) consider(*b);
    }
    park(parking);
    for (PhysicsBody* body : retry)
        if (body->settled && !body->parked) m_unparked.push_back(body);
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
    // What it rests on and leans against is in Bullet's world for its first
    // step, as without parking.
    bringBackNear(b);
    if (onUnsettle) onUnsettle(body);
}

// ---------------------------------------------------------------- parking

bool Settling::mayPark(const PhysicsBody& body) {
    if (!body.settled || body.parked || !body.everWoken) return false;
    btBroadphaseProxy* proxy = body.body->getBroadphaseHandle();
    btVector3 grow(kMargin, kMargin, kMargin);
    bool blocked = false;
    eachInBox(m_broadphase, proxy->m_aabbMin - grow, proxy->m_aabbMax + grow, [&](btCollisionObject* object) {
        const PhysicsBody* other = bodyOf(object);
        if (!other || other == &body || other->kind == PhysicsBody::Trigger) return;
        if (!other->fixedInPlace()) blocked = true;
    });
    return !blocked;
}

namespace {

// Moves `item` from `from` to `to` in `array`, the others keeping their order.
template <class T, class Placed>
void moveWithin(btAlignedObjectArray<T>& array, int from, int to, Placed&& placed) {
    T item = array[from];
    for (int i = from; i < to; ++i) placed(array[i] = array[i + 1], i);
    for (int i = from; i > to; --i) placed(array[i] = array[i - 1], i);
    placed(array[to] = item, to);
}

void placeObject(btCollisionObject* object, int at) { object->setWorldArrayIndex(at); }
void placeBody(btRigidBody*, int) {}

}  // namespace

void Settling::park(std::vector<PhysicsBody*>& bodies) {
    if (bodies.empty()) return;
    // Every pair Bullet holds for them (boxes a little apart included: the
    // broadphase keeps a pair until its own margins part) leaves the pair
    // cache without its algorithm, which keeps its manifolds, out of the
    // dispatcher's list meanwhile. One walk over the pairs for all of them.
    btBroadphasePairArray& pairs = m_broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        if (!pair.m_algorithm) continue;
        auto* first = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* second = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        PhysicsBody* a = bodyOf(first);
        PhysicsBody* b = bodyOf(second);
        if (!(a && a->parking) && !(b && b->parking)) continue;
        auto kept = std::make_shared<KeptPair>();
        kept->first = first;
        kept->second = second;
        kept->algorithm = pair.m_algorithm;
        pair.m_algorithm = nullptr;
        kept->algorithm->getAllContactManifolds(kept->manifolds);
        for (int m = 0; m < kept->manifolds.size(); ++m) {
            kept->places.push_back(kept->manifolds[m]->m_index1a);
            m_manifolds.detach(kept->manifolds[m]);
        }
        if (a) a->kept.push_back(kept);
        if (b && b != a) b->kept.push_back(kept);
    }
    btCollisionObjectArray& objects = m_world.getCollisionObjectArray();
    btAlignedObjectArray<btRigidBody*>& moving = m_world.getNonStaticRigidBodies();
    for (PhysicsBody* body : bodies) {
        body->parking = false;
        btRigidBody& b = *body->body;
        btBroadphaseProxy* proxy = b.getBroadphaseHandle();
        body->bulletUid = proxy->m_uniqueId;
        body->restingLo = proxy->m_aabbMin;
        body->restingHi = proxy->m_aabbMax;
        // Out of Bullet's arrays with the others' order kept (Bullet itself
        // would move its last object into the gap): the solver meets the
        // bodies that stay in the order it met them in.
        body->worldPlace = b.getWorldArrayIndex();
        moveWithin(objects, body->worldPlace, objects.size() - 1, placeObject);
        body->listPlace = moving.findLinearSearch(&b);
        if (body->listPlace < moving.size()) moveWithin(moving, body->listPlace, moving.size() - 1, placeBody);
        m_world.removeRigidBody(&b);
        m_parked->addCollisionObject(&b, body->group, body->mask);
        m_parked->updateSingleAabb(&b);  // the box with Bullet's contact threshold, as it had
        body->parked = true;
        ++m_parkedCount;
    }
}

void Settling::unpark(PhysicsBody& body) {
    btRigidBody& b = *body.body;
    m_parked->removeCollisionObject(&b);
    body.parked = false;
    --m_parkedCount;
    // Back with the bodies that move (as it was when it settled), with its
    // broadphase id, so that its pairs are ordered as before, and at its
    // places in Bullet's arrays.
    int flags = b.getCollisionFlags();
    b.setCollisionFlags(flags & ~btCollisionObject::CF_STATIC_OBJECT);
    int ids = m_broadphase.m_gid;
    m_broadphase.m_gid = body.bulletUid - 1;
    m_world.addRigidBody(&b, body.group, body.mask);
    m_broadphase.m_gid = ids;
    b.setCollisionFlags(flags);
    b.forceActivationState(ISLAND_SLEEPING);
    restInTree(static_cast<btDbvtProxy&>(*b.getBroadphaseHandle()), body.restingLo, body.restingHi);
    btCollisionObjectArray& objects = m_world.getCollisionObjectArray();
    moveWithin(objects, objects.size() - 1, std::min(body.worldPlace, objects.size() - 1), placeObject);
    btAlignedObjectArray<btRigidBody*>& moving = m_world.getNonStaticRigidBodies();
    int last = moving.size() - 1;
    if (last >= 0 && moving[last] == &b) moveWithin(moving, last, std::min(body.listPlace, last), placeBody);
    // Its kept pairs go back where they were, in the reverse order of their
    // leaving, each even if the boxes no longer meet (the broadphase drops it
    // once they part, as it would have); those with a parked partner wait for
    // it.
    btOverlappingPairCache& pairs = *m_broadphase.getOverlappingPairCache();
    for (auto it = body.kept.rbegin(); it != body.kept.rend(); ++it) {
        KeptPair& kept = **it;
        if (!kept.algorithm) continue;
        auto* other = const_cast<btCollisionObject*>(kept.first == &b ? kept.second : kept.first);
        PhysicsBody* partner = bodyOf(other);
        if (partner && partner->parked) continue;
        btBroadphaseProxy* mine = b.getBroadphaseHandle();
        btBroadphaseProxy* theirs = other->getBroadphaseHandle();
        btBroadphasePair* pair = theirs ? pairs.findPair(mine, theirs) : nullptr;
        if (!pair && theirs) pair = pairs.addOverlappingPair(mine, theirs);
        if (pair && !pair->m_algorithm && static_cast<const void*>(pair->m_pProxy0->m_clientObject) == kept.first) {
            pair->m_algorithm = kept.algorithm;
            kept.algorithm = nullptr;
            for (int m = kept.manifolds.size() - 1; m >= 0; --m) m_manifolds.attach(kept.manifolds[m], kept.places[m]);
        } else {
            release(kept);
        }
    }
    std::erase_if(body.kept, [](const std::shared_ptr<KeptPair>& k) { return !k->algorithm; });
}

// A proxy just created sits in the broadphase's tree of moving boxes, with
// the shape's own box; a body that rested until it was parked had its box
// with Bullet's contact threshold in the tree of resting boxes, and goes back
// there (in the moving tree its box would get the margins of a moving one and
// meet pairs it never had).
void Settling::restInTree(btDbvtProxy& proxy, const btVector3& lo, const btVector3& hi) {
    constexpr int resting = btDbvtBroadphase::STAGECOUNT;
    proxy.m_aabbMin = lo;
    proxy.m_aabbMax = hi;
    if (proxy.stage == resting) {
        btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        m_broadphase.m_sets[1].update(proxy.leaf, box);
        return;
    }
    m_broadphase.m_sets[0].remove(proxy.leaf);
    btDbvtProxy*& from = m_broadphase.m_stageRoots[proxy.stage];
    if (proxy.links[0]) proxy.links[0]->links[1] = proxy.links[1];
    else from = proxy.links[1];
    if (proxy.links[1]) proxy.links[1]->links[0] = proxy.links[0];
    btDbvtProxy*& to = m_broadphase.m_stageRoots[resting];
    proxy.links[0] = nullptr;
    proxy.links[1] = to;
    if (to) to->links[0] = &proxy;
    to = &proxy;
    proxy.leaf = m_broadphase.m_sets[1].insert(btDbvtVolume::FromMM(lo, hi), &proxy);
    proxy.stage = resting;
}

void Settling::bringBackNear(const btCollisionObject& object) {
    if (m_parkedCount == 0) return;
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    btVector3 grow(kMargin, kMargin, kMargin);
    unparkAround(lo - grow, hi + grow);
}

void Settling::release(KeptPair& kept) {
    if (!kept.algorithm) return;
    // The algorithm gives its manifolds back to the dispatcher's list.
    for (int m = kept.manifolds.size() - 1; m >= 0; --m) m_manifolds.attach(kept.manifolds[m], kept.places[m]);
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
