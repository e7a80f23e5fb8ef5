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
// Settling (Rigidbody::canSettle): a body that has rested, with everything it
// touches, for settleSeconds becomes a fixed shape where it is until something
// moves into its reach or code changes it; one that only fixed shapes can
// reach leaves Bullet's world meanwhile (engine/physics/Settling.h).
//
// Objects at rest (fixed colliders, settled bodies; no parent, nothing on its
// way) cost no step: the sync walks the other records only, learns of a
// resting object's transform from the transform itself
// (GameObject::watchTransform) and compares its components' fields with what
// they were, once per sync.
//
// The parts, one file each: the world and its step (Physics.cpp), the
// objects' bodies and their sync (PhysicsBodies.cpp), contact and trigger
// tracking (ContactTracker), settling (Settling), queries (PhysicsQueries.cpp).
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

namespace engine {

class Collider;
class Rigidbody;
class ContactTracker;
class Settling;
struct PhysicsBody;
struct PhysicsRecord;
struct SlotTable;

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
    void transformChanged(GameObject& object) override;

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
    // Settled bodies out of Bullet's world (Settling.h), and all of them put
    // back, still settled: Bullet's bare step on the world as it would be
    // without parking (benchmarks).
    int parkedCount() const;
    void unparkAll();

    // Called by Collider and Rigidbody hooks.
    void objectChanged(GameObject& object);
    void componentLeaving(Component& component);
    void bringBack(Rigidbody& rigidbody);

private:
    void adopt(World& world);
    PhysicsRecord& recordFor(GameObject& object);
    void rebuild(PhysicsRecord& record);
    void destroyBodies(PhysicsRecord& record);
    std::unique_ptr<PhysicsBody> buildBody(PhysicsRecord& record, const std::vector<Collider*>& colliders,
                                           Rigidbody* rigidbody, bool trigger);
    void addToWorld(PhysicsBody& body);
    void removeFromWorld(PhysicsBody& body);
    void syncAll(int remainingSteps);
    void markDirty(PhysicsRecord& record);
    void wake(PhysicsRecord& record);
    void mergeWoken();
    void pollQuiet();
    bool tryQuiet(PhysicsRecord& record);
    void quietDown();
    void syncRecord(PhysicsRecord& record, int remainingSteps);
    void syncBodies(PhysicsRecord& record, int remainingSteps);
    void eraseDeadRecords();
    bool paramsChanged(PhysicsRecord& record) const;
    bool bodyParamsDiffer(const PhysicsBody& body) const;
    void applyBodyParams(PhysicsBody& body);
    void writeBack();
    void moveTowardsTarget(PhysicsBody& body, int remainingSteps);
    bool followsDynamic(const Transform& transform) const;
    void wakeAll();

    // Bullet's world. The dispatcher skips trigger pairs that cannot have
    // changed and lists them in m_skippedObjects.
    std::unique_ptr<btDefaultCollisionConfiguration> m_config;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> m_skippedObjects;

    // The step.
    World* m_owner = nullptr;
    Vec3 m_gravity{0, -9.81f, 0};
    double m_accumulator = 0;
    int64_t m_steps = 0;

    // The objects' bodies (PhysicsBody.h), in the order objects arrived.
    // Each step walks the awake records only (in that order); quiet ones are
    // compared with what they were, and woken ones join the walk.
    std::vector<std::unique_ptr<PhysicsRecord>> m_records;
    std::vector<PhysicsRecord*> m_awake, m_woken, m_quiet;
    uint64_t m_comparedAtWrites = ~uint64_t(0);  // physicsFieldWrites() at the last comparison
    uint64_t m_nextOrder = 0;
    std::unordered_map<const GameObject*, PhysicsRecord*> m_byObject;
    std::unique_ptr<SlotTable> m_slots;
    uint32_t m_nextSlot = 1;
    bool m_recordsDirty = false;
    std::vector<PhysicsBody*> m_targets;  // movers on their way to a new pose this frame
    bool m_followers = false;             // some collider rides on a dynamic body
    bool m_tearingDown = false;           // what rests on a body that leaves goes with it

    std::unique_ptr<ContactTracker> m_contacts;
    std::unique_ptr<Settling> m_settling;
    std::vector<std::pair<PhysicsBody*, PhysicsBody*>> m_touching;  // settling's question of a step
};

}  // namespace engine
