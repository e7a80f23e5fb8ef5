#pragma once
// Settling (internal to engine/physics; Rigidbody::canSettle).
//
// After the callbacks of a step, a dynamic body that has stayed below
// settleSpeed and settleSpin for settleSeconds, and whose every contact
// partner has too (or is fixed or settled), becomes a fixed shape where it is:
// mass 0, asleep, no cost in the solver, no contact or trigger events (its
// pairs are kept aside by the ContactTracker). It stays in Bullet's world as
// it is, so its contact manifolds, and what the solver has learnt in them,
// outlive the settling: when it comes back, it rests exactly as before.
//
// Before each step, every body that moves (dynamic bodies above the
// thresholds, kinematic and moved colliders, teleported bodies) brings back
// the settled bodies in reach of its next step, so that what hits a settled
// body meets a dynamic one. A settled body also comes back when code sets its
// velocity, transform or fields, when what it rests on leaves, or when
// gravity changes. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/physics/ContactTracker.h"

class btBroadphaseInterface;
class btVector3;
class btCollisionObject;

namespace engine {

class Settling {
public:
    struct Thresholds {
        float speed = 0.05f;    // m/s
        float spin = 0.05f;     // rad/s
        float seconds = 0.5f;   // at rest this long
        float step = 1.0f / 120.0f;
    };

    Settling(btBroadphaseInterface& broadphase, ContactTracker& contacts, const int64_t& steps)
        : m_broadphase(broadphase), m_contacts(contacts), m_steps(steps) {}

    // Called with each settled body that becomes dynamic again.
    std::function<void(PhysicsBody&)> onUnsettle;

    // ---- after a step
    // Before the bodies of a step are looked at: last step's movers are done.
    void beginStep() { m_movers.clear(); }
    // One dynamic, unsettled body after the step: at rest (then it may become
    // a candidate) or moving (then it may wake settled bodies before the next).
    void observe(PhysicsBody& body, const Thresholds& limits);
    // The step whose candidates collect() should report touching pairs of,
    // or -1 when there are none.
    int64_t candidateStep() const { return m_candidates.empty() ? -1 : m_steps; }
    // Candidates touching something that does not rest stay dynamic; the
    // others settle.
    void settleCandidates(const ContactTracker::BodyPairs& touching, float restSeconds);

    // ---- before a step
    // A dynamic body teleported by code: it may land on settled bodies.
    void teleported(PhysicsBody& body) { m_movers.push_back(&body); }
    // A kinematic or moved static collider moved for this step.
    void kinematicMoved(PhysicsBody& body) { m_stepMovers.push_back(&body); }
    // Brings back the settled bodies that the movers may reach in this step
    // (twice their motion of the last step, and a margin).
    void wakeMovers(float step);

    // ---- any time
    void settle(PhysicsBody& body);
    void unsettle(PhysicsBody& body);
    // Settled bodies whose boxes meet [lo, hi] come back.
    void wakeAround(const btVector3& lo, const btVector3& hi);
    // A body that leaves the world leaves every list here.
    void forget(PhysicsBody& body);
    int settledCount() const { return m_settledCount; }
    // Bullet's object of a settled body (its user index says so).
    static bool isSettledObject(const btCollisionObject& object);

private:
    // May a body that touches a candidate settle with it?
    bool calm(const PhysicsBody& body, float restSeconds) const;

    btBroadphaseInterface& m_broadphase;
    ContactTracker& m_contacts;
    const int64_t& m_steps;
    std::vector<PhysicsBody*> m_candidates, m_movers, m_waking;
    std::vector<PhysicsBody*> m_stepMovers;  // kinematic movers moved for this step
    int m_settledCount = 0;
};

}  // namespace engine
