#pragma once
// Contact and trigger tracking (internal to engine/physics).
//
// After every Bullet step, collect() reads the dispatcher's manifolds and
// compares them with the step before:
//   - a solid pair touches while its deepest point is at distance <= 0, and
//     stays touching while it is at most kContactHold apart, or missing for up
//     to kContactGrace steps (Bullet drops and re-creates the manifold of a
//     compound's child resting exactly on a surface);
//   - a collider is inside a trigger while they have a point at distance < 0;
//     trigger pairs that Bullet skipped (neither side moved) keep their state.
// Pairs are keyed by their two slots, so several manifolds of one pair (or of
// compound children) count once. deliver() then calls onCollisionEnter,
// onTriggerEnter and onTriggerExit on every Behaviour of both objects.
//
// Pairs of a settled body are kept aside (freeze) while it rests: a resting
// contact does not start again, a volume it sits in is not left; thaw puts
// them back when the body comes back. forget drops every pair of colliders
// that leave the world, silently.
//
// Trigger manifolds are emptied after each step: kept, their distances go
// stale (a point found in the upper half of a volume still reads deep inside
// after the body has left through the bottom). Main thread only.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsBody.h"

class btDispatcher;
class btPersistentManifold;
class btCollisionObject;

namespace engine {

class ContactTracker {
public:
    // A touching pair stays touching while its closest points are at most this
    // far apart, so a body resting on another does not start a new contact each
    // time the solver lets it hover by a fraction of a millimetre.
    static constexpr float kContactHold = 0.005f;
    // Steps a touching pair may go missing without ending.
    static constexpr int kContactGrace = 2;

    using SkippedPairs = std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>>;
    using BodyPairs = std::vector<std::pair<PhysicsBody*, PhysicsBody*>>;

    explicit ContactTracker(const SlotTable& slots) : m_slots(slots) {}

    // The step's pairs. `skipped`: trigger pairs (trigger, body at rest) that
    // Bullet did not look at this step. When `candidateStep` >= 0, every solid
    // pair in which a body has candidateAt == candidateStep and that has a
    // point within kContactHold goes to `touching` (settling asks whether
    // what such a body touches rests too).
    void collect(btDispatcher& dispatcher, const SkippedPairs& skipped, int64_t candidateStep, BodyPairs& touching);
    // Calls the behaviours of the pairs that began or ended at the last
    // collect; true when a behaviour was called. Callbacks may change
    // colliders (and so these lists): it works on copies.
    bool deliver();
    bool hasEvents() const { return !m_contactEnters.empty() || !m_overlapEnters.empty() || !m_overlapExits.empty(); }

    void freeze(const PhysicsBody& body);
    void thaw(const PhysicsBody& body);
    void forget(const std::vector<uint32_t>& slots);

    // Colliders now inside `trigger`, oldest collider first.
    std::vector<Collider*> overlapping(const Collider& trigger) const;

private:
    struct Pair {
        uint64_t key;  // (low slot id << 32) | high slot id
        float depth;   // of the deepest point
        // Where that point is, valid during collect only.
        const btPersistentManifold* manifold;
        int point;
        bool lowIsBody0;
        int missed;  // steps in a row it was not seen touching
        // Filled for entering contacts: normal points towards the low slot's object.
        Vec3 at, normal;
        friend bool operator<(const Pair& a, const Pair& b) { return a.key < b.key; }
    };
    void carrySkippedOverlaps(const SkippedPairs& skipped);

    const SlotTable& m_slots;
    // Touching solid pairs and overlapping trigger pairs (trigger slot low or
    // high, told apart by ColliderSlot::trigger), sorted by key.
    std::vector<Pair> m_contacts, m_contactsNow;
    std::vector<Pair> m_overlaps, m_overlapsNow;
    std::vector<Pair> m_contactEnters, m_overlapEnters, m_overlapExits, m_carried;
    std::vector<btPersistentManifold*> m_triggerManifolds;
    // Pairs of settled bodies, out of the per-step comparison, sorted by key.
    std::vector<Pair> m_frozenContacts, m_frozenOverlaps;
};

}  // namespace engine
