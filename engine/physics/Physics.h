#pragma once
// The physics of a World, over Bullet.
//
// Install it once per world:  Physics& physics = Physics::install(world);
// World::frame() then calls simulate(), which runs fixed steps of
// fixedTimeStep (1/120 s) from an accumulator of frame time, at most
// maxSubSteps per frame (time beyond that is dropped, so a stall never turns
// into a burst of steps). Each fixed step does, in this order:
//   1. sync: colliders and rigid bodies that were added, removed, activated,
//      deactivated or changed enter or leave Bullet; static and kinematic
//      colliders moved by their transform are pushed to Bullet (a move is
//      spread evenly over the frame's steps, so a mover has a velocity);
//      a dynamic body whose transform was set by code is teleported;
//   2. one Bullet step (10 solver iterations);
//   3. dynamic bodies that moved write their pose back to their transform;
//   4. callbacks, in this order: onCollisionEnter for every pair of solid
//      colliders that started touching, onTriggerEnter for every collider that
//      started overlapping a trigger, onTriggerExit for every collider that
//      stopped overlapping one. Each goes to every Behaviour of BOTH objects,
//      enabled or not (as game engines do), with the other collider.
// Callbacks run outside Bullet, so they may do anything (destroy objects,
// switch a trigger, change a mass); changes take effect at the next sync.
// Bullet finds contacts at the start of a step, so a callback comes one step
// (1/120 s) after the positions that caused it.
//
// Which pairs report: collisions need a dynamic body on one side; triggers
// report colliders of objects with a Rigidbody (and, for a trigger on an
// object with a Rigidbody, static colliders too); triggers do not report each
// other. A collider that leaves the world (deactivated, disabled, destroyed,
// switched between trigger and solid) ends its pairs silently: no exit.
//
// Settling (Rigidbody::canSettle): after the callbacks of a step, a body that
// has stayed below settleSpeed and settleSpin for settleSeconds, and whose
// every contact partner has too (or is fixed or settled), becomes a fixed
// shape where it is: no cost in the step, no contact or trigger events. Before
// each step, every body that moves (dynamic above the thresholds, kinematic
// and moved colliders, teleported bodies) brings back the settled bodies in
// reach of its next step, so what hits a settled body meets a dynamic one.
// Setting a settled body's velocity, transform or fields, removing what it
// rests on or changing gravity brings it back too. Pairs of a settled body
// are kept as they were (a resting contact does not start again, a volume it
// sits in is not left) until it comes back and moves.
//
// Main thread only; owned by the World (setPhysics).
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/PhysicsSystem.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btCollisionObject;
class btPersistentManifold;
class btVector3;

namespace engine {

class Collider;
class Rigidbody;

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Every layer but the ignore-ray-cast layer.
constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

struct RaycastHit {
    Vec3 point{};
    Vec3 normal{};       // unit length, facing the ray
    float distance = 0;  // from the origin to point
    Collider* collider = nullptr;
};

class Physics : public PhysicsSystem {
public:
    Physics();
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Creates the physics of `world`, hands it to the world and takes in
    // every collider the world already has.
    static Physics& install(World& world);
    // The world's physics, or nullptr when it has none of this kind.
    static Physics* of(const World& world);

    // ---- settings
    float fixedTimeStep = 1.0f / 120.0f;
    int maxSubSteps = 8;
    // Ray casts with QueryTriggerInteraction::UseGlobal hit triggers when set.
    bool queriesHitTriggers = true;
    // Settling thresholds (see above): m/s, rad/s, seconds.
    float settleSpeed = 0.05f;
    float settleSpin = 0.05f;
    float settleSeconds = 0.5f;
    void setGravity(const Vec3& g);
    Vec3 gravity() const { return m_gravity; }

    // ---- PhysicsSystem
    void simulate(World& world, float frameSeconds) override;
    void clear() override;

    // Closest hit along the ray within maxDistance. Never reports a collider
    // that the origin lies in or on (a ray from inside the ball, a ray
    // reflected off a mirror), nor `ignore`; skips layers outside layerMask
    // and triggers unless the trigger setting says otherwise. `direction`
    // need not be unit length; a zero direction hits nothing.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      int layerMask = kDefaultRaycastLayers,
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                                      const Collider* ignore = nullptr);

    // Brings Bullet up to date with the objects now (done by simulate and
    // raycast by themselves).
    void sync();

    // ---- inspection (tests, benchmarks)
    btDiscreteDynamicsWorld& bulletWorld() { return *m_world; }
    int64_t stepCount() const { return m_steps; }
    // Colliders now inside `trigger`, oldest collider first.
    std::vector<Collider*> overlapping(const Collider& trigger) const;

    // Called by Collider and Rigidbody hooks.
    void objectChanged(GameObject& object);
    void componentLeaving(Component& component);
    void bringBack(Rigidbody& rigidbody);

private:
    struct Body;
    struct Record;
    struct Pair {
        uint64_t key;  // (low slot id << 32) | high slot id
        float depth;   // of the deepest point
        // Where that point is, valid during collectPairs only.
        const btPersistentManifold* manifold;
        int point;
        bool lowIsBody0;
        int missed;  // steps in a row it was not seen touching
        // Filled for entering contacts: normal points towards the low slot's object.
        Vec3 at, normal;
        friend bool operator<(const Pair& a, const Pair& b) { return a.key < b.key; }
    };

    void adopt(World& world);
    Record& recordFor(GameObject& object);
    void rebuild(Record& record);
    void destroyBodies(Record& record);
    std::unique_ptr<Body> buildBody(Record& record, const std::vector<Collider*>& colliders, Rigidbody* rigidbody,
                                    bool trigger);
    void addToWorld(Body& body);
    void removeFromWorld(Body& body);
    void syncRecord(Record& record, int remainingSteps);
    void syncBodies(Record& record, int remainingSteps);
    void eraseDeadRecords();
    bool paramsChanged(Record& record) const;
    bool bodyParamsDiffer(const Body& body) const;
    void applyBodyParams(Body& body);
    void writeBack();
    void collectPairs();
    bool deliver();  // true when a behaviour was called
    void moveTowardsTarget(Body& body, int remainingSteps);
    bool followsDynamic(const Transform& transform) const;
    void forgetSlots(const std::vector<uint32_t>& ids);
    struct SlotInfo;
    const SlotInfo* slot(uint32_t id) const;
    // Settling.
    void settle(Body& body);
    void unsettle(Body& body);
    void wakeMovers();
    void wakeAround(const btVector3& lo, const btVector3& hi);
    void wakeAll();
    static bool frozenSide(const Body& body);
    bool calm(const Body& body) const;
    void carrySkippedOverlaps();

    std::unique_ptr<btDefaultCollisionConfiguration> m_config;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;

    World* m_owner = nullptr;
    Vec3 m_gravity{0, -9.81f, 0};
    double m_accumulator = 0;
    int64_t m_steps = 0;
    uint32_t m_nextSlot = 1;

    std::vector<std::unique_ptr<Record>> m_records;  // in the order objects arrived
    std::unordered_map<const GameObject*, Record*> m_byObject;
    bool m_recordsDirty = false;

    struct SlotInfo {
        std::weak_ptr<Component> collider;
        std::weak_ptr<GameObject> object;
        Collider* raw = nullptr;
        bool trigger = false;
        Body* body = nullptr;
    };
    std::unordered_map<uint32_t, SlotInfo> m_slots;

    // Touching solid pairs and overlapping trigger pairs (trigger slot low or
    // high, told apart by SlotInfo::trigger), sorted by key.
    std::vector<Pair> m_contacts, m_contactsNow;
    std::vector<Pair> m_overlaps, m_overlapsNow;
    std::vector<Pair> m_contactEnters, m_overlapEnters, m_overlapExits, m_carried;
    std::vector<btPersistentManifold*> m_triggerManifolds;
    std::vector<Body*> m_targets;  // movers on their way to a new pose this frame
    bool m_followers = false;      // some collider rides on a dynamic body

    // Pairs of settled bodies, out of the per-step comparison, sorted by key.
    std::vector<Pair> m_frozenContacts, m_frozenOverlaps;
    std::vector<Body*> m_settling, m_movers, m_waking;
    std::vector<Body*> m_stepMovers;  // kinematic movers moved for this step
    int m_settledCount = 0;
    // Trigger pairs that Bullet skipped this step: (trigger, body at rest).
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> m_skippedObjects;
    bool m_tearingDown = false;
};

}  // namespace engine
