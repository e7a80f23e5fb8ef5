#pragma once
// Settling (internal to engine/physics; Rigidbody::canSettle).
//
// After the callbacks of a step, a dynamic body that has stayed below
// settleSpeed and settleSpin for settleSeconds, and whose every contact
// partner has too (or is fixed or settled), becomes a fixed shape where it is:
// mass 0, asleep, no cost in the solver, no contact or trigger events (its
// pairs are kept aside by the ContactTracker).
//
// A settled body that has been woken once (a domino that was hit and fell)
// and that nothing but fixed shapes can reach is also parked: it leaves
// Bullet's world for a collision world of our own (no step ever runs there;
// it answers ray casts and "what is in this box"), so that a frame costs what
// the moving bodies cost, however many rest. Every pair Bullet holds for it
// is kept aside with its algorithm, contact manifolds and what the solver has
// learnt in them; it leaves Bullet's object array and moving-body list with
// the others' order kept. When it comes back (into Bullet's world, still
// settled, or woken) it takes its broadphase id, box and places again, its
// manifolds go back to their places in the dispatcher's list and its pairs
// into the pair cache: the solver meets the contacts in the order it met them
// in. A body is parked when no box of a body that can move (dynamic and
// unsettled, asleep included, kinematic, a moved collider) comes within
// kMargin of its own. Before each step every body that moved in the last one
// brings back, still settled, the parked bodies in its reach, and a body
// woken or added brings back at once those within kMargin of its box, so that
// what a moving body may touch is in Bullet's world, as without parking.
// Bodies brought back park again when a body next settles and nothing that
// can move is near them. A body that has never been woken (a domino still
// standing where the level put it) is never parked, so that a level steps
// exactly as without parking until the first fallen body parks (Bullet's
// pair array and broadphase tree are not put back as they were).
//
// Before each step, every body that moves fast enough to count (dynamic
// bodies above the thresholds, kinematic and moved colliders, teleported
// bodies) wakes the settled bodies in reach of its next step, so that what
// hits a settled body meets a dynamic one. A settled body also comes back
// when code sets its velocity, transform or fields, when what it rests on
// leaves, or when gravity changes. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/physics/ContactTracker.h"

class btBroadphaseInterface;
class btDbvtBroadphase;
struct btDbvtProxy;
class btDiscreteDynamicsWorld;
class btCollisionWorld;
class btCollisionDispatcher;
class btOverlappingPairCache;
class btVector3;
class btCollisionObject;
class btPersistentManifold;

namespace engine {

class Settling {
public:
    struct Thresholds {
        float speed = 0.05f;    // m/s
        float spin = 0.05f;     // rad/s
        float seconds = 0.5f;   // at rest this long
        float step = 1.0f / 120.0f;
    };
    // How near (m) to a box that can move a settled body stays in Bullet's
    // world, and how far beyond its motion a mover reaches.
    static constexpr float kMargin = 0.02f;

    // The dispatcher's list of manifolds: a parked pair's manifolds leave it
    // and come back at the place they had, without being destroyed.
    class ManifoldList {
    public:
        virtual void detach(btPersistentManifold* manifold) = 0;
        virtual void attach(btPersistentManifold* manifold, int place) = 0;

    protected:
        ~ManifoldList() = default;
    };

    Settling(btDiscreteDynamicsWorld& world, btDbvtBroadphase& broadphase, btCollisionDispatcher& dispatcher,
             ManifoldList& manifolds, ContactTracker& contacts, const int64_t& steps);
    ~Settling();
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;

    // Called with each settled body that becomes dynamic again.
    std::function<void(PhysicsBody&)> onUnsettle;

    // ---- after a step
    // Before the bodies of a step are looked at: last step's movers are done.
    void beginStep() {
        m_movers.clear();
        m_moved.clear();
    }
    // One dynamic, unsettled body after the step: at rest (then it may become
    // a candidate) or moving (then it may wake settled bodies before the next).
    // `moved`: its pose changed in the step.
    void observe(PhysicsBody& body, const Thresholds& limits, bool moved);
    // The step whose candidates collect() should report touching pairs of,
    // or -1 when there are none.
    int64_t candidateStep() const { return m_candidates.empty() ? -1 : m_steps; }
    // Candidates touching something that does not rest stay dynamic; the
    // others settle, and what nothing can reach any more is parked.
    void settleCandidates(const ContactTracker::BodyPairs& touching, float restSeconds);

    // ---- before a step
    // A dynamic body teleported by code: it may land on settled bodies.
    void teleported(PhysicsBody& body) { m_movers.push_back(&body); }
    // A kinematic or moved static collider moved for this step.
    void kinematicMoved(PhysicsBody& body) { m_stepMovers.push_back(&body); }
    // Brings back the settled bodies that the movers may reach in this step
    // (twice their motion of the last step, and kMargin), and into Bullet's
    // world the parked bodies that any body which moved may reach.
    void wakeMovers(float step);

    // ---- any time
    void settle(PhysicsBody& body);
    void unsettle(PhysicsBody& body);
    // Settled bodies whose boxes meet [lo, hi] come back.
    void wakeAround(const btVector3& lo, const btVector3& hi);
    // Every parked body back in Bullet's world, settled (benchmarks compare
    // Bullet's bare step on the world as it would be without parking).
    void unparkAll();
    // A body leaves the world: out of whichever world holds it (true when
    // that was the parked one), then out of every list here.
    bool takeOut(PhysicsBody& body);
    // Parked bodies within kMargin of `object`'s box come back into Bullet's
    // world, still settled (a body that can move arrives there).
    void bringBackNear(const btCollisionObject& object);
    void forget(PhysicsBody& body);
    int settledCount() const { return m_settledCount; }
    int parkedCount() const { return m_parkedCount; }
    // The collision world of parked bodies (ray casts).
    btCollisionWorld& parkedWorld() { return *m_parked; }
    // Bullet's object of a settled body (its user index says so).
    static bool isSettledObject(const btCollisionObject& object);

private:
    // May a body that touches a candidate settle with it?
    bool calm(const PhysicsBody& body, float restSeconds) const;
    // A settled body may park when nothing that can move is near it.
    bool mayPark(const PhysicsBody& body);
    void park(std::vector<PhysicsBody*>& bodies);
    void restInTree(btDbvtProxy& proxy, const btVector3& lo, const btVector3& hi);
    // Back into Bullet's world, still settled, its kept pairs restored.
    void unpark(PhysicsBody& body);
    // Parked bodies whose boxes meet [lo, hi] come back into Bullet's world.
    void unparkAround(const btVector3& lo, const btVector3& hi);
    void release(KeptPair& kept);
    void releaseKept(PhysicsBody& body);

    btDiscreteDynamicsWorld& m_world;
    btDbvtBroadphase& m_broadphase;
    btCollisionDispatcher& m_dispatcher;
    ManifoldList& m_manifolds;
    ContactTracker& m_contacts;
    const int64_t& m_steps;
    std::unique_ptr<btOverlappingPairCache> m_parkedPairs;
    std::unique_ptr<btDbvtBroadphase> m_parkedBroadphase;
    std::unique_ptr<btCollisionWorld> m_parked;
    std::vector<PhysicsBody*> m_candidates, m_movers, m_moved, m_waking;
    std::vector<PhysicsBody*> m_stepMovers;  // kinematic movers moved for this step
    std::vector<PhysicsBody*> m_unparked;    // settled, brought back by a slow body: to park again
    int m_settledCount = 0;
    int m_parkedCount = 0;
};

}  // namespace engine
