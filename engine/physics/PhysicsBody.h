#pragma once
// The physics' own records of the objects it simulates (internal to
// engine/physics; nothing outside it includes this header).
//
// One PhysicsRecord per object that has a collider or a Rigidbody, in the
// order the objects arrived. It owns at most one solid PhysicsBody (all the
// object's solid colliders, a compound when there are several) and one
// PhysicsBody per trigger collider. Each collider of a body has a slot: a
// number that is never reused, so that a pair of slots names a pair of
// colliders for as long as both exist, whatever memory Bullet reuses.
//
// A body's btRigidBody points back at it (Bullet's user pointer). Records and
// bodies are owned by Physics; everything else holds them for one step at most
// or drops them when the body is destroyed. Main thread only.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {

class Rigidbody;
struct PhysicsRecord;
// A parked body's pair, kept aside with its manifolds (Settling.cpp).
struct KeptPair;

inline btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 fromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat fromBt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }
inline btTransform poseOf(const Transform& t) { return btTransform(bt(t.rotation()), bt(t.position())); }
inline bool samePose(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
           a.getBasis()[2] == b.getBasis()[2];
}

// Is the point (in the shape's own space) in or on the shape?
bool shapeContains(const btCollisionShape& shape, const btVector3& p);

struct PhysicsBody {
    enum Kind { Static, Kinematic, Dynamic, Trigger };
    PhysicsRecord* record = nullptr;
    Kind kind = Static;
    bool moved = false;  // a static collider that has been moved: Bullet sees it as kinematic
    int group = 0, mask = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btRigidBody> body;
    btTransform offset = btTransform::getIdentity();  // body pose = object pose * offset
    btTransform written = btTransform::getIdentity();
    std::vector<uint32_t> slots;  // one per collider, index = compound child
    std::vector<Collider*> colliders;
    std::vector<Collider::ShapeKey> keys;
    Vec3 scale{1, 1, 1};
    float friction = 0, restitution = 0;
    Rigidbody* rigidbody = nullptr;  // dynamic and kinematic bodies
    float mass = 0, drag = -1, angularDrag = -1;
    bool useGravity = true, freezeRotation = false, ccd = false, canSleep = true;
    bool hasTarget = false;
    btTransform target;
    // Settling (dynamic bodies; see Settling.h).
    bool canSettle = false;
    bool settled = false;
    float restSeconds = 0;  // below the thresholds without a break
    int64_t candidateAt = -1, blockedAt = -1;
    // Parked: out of Bullet's world (Settling.h); its broadphase id there,
    // and the pairs kept aside for it and its partners. Only a body that
    // has been woken once parks.
    // Its places in Bullet's object array and moving-body list, and its box
    // in the broadphase, when it left. `parking`: chosen in this step.
    bool parked = false;
    bool parking = false;
    bool everWoken = false;
    int bulletUid = 0;
    int worldPlace = -1, listPlace = -1;
    btVector3 restingLo{0, 0, 0}, restingHi{0, 0, 0};
    std::vector<std::shared_ptr<KeptPair>> kept;

    uint32_t slotAt(int childIndex) const {
        if (slots.size() == 1 || childIndex < 0) return slots.front();
        return slots[std::min<size_t>(size_t(childIndex), slots.size() - 1)];
    }
    bool ownsSlot(uint32_t id) const { return std::find(slots.begin(), slots.end(), id) != slots.end(); }
    // Settled, or a collider that has never moved: a pair of two such (one of
    // them settled) cannot change while it lasts.
    bool fixedInPlace() const { return settled || (kind == Static && !moved); }
    bool contains(const btVector3& worldPoint) const;
};

struct PhysicsRecord {
    std::weak_ptr<GameObject> object;
    GameObject* raw = nullptr;
    uint64_t order = 0;  // arrival: the order of every walk over records
    std::unique_ptr<PhysicsBody> solid;
    std::vector<std::unique_ptr<PhysicsBody>> triggers;
    bool dirty = true;
    bool dead = false;
    uint64_t seenVersion = 0;
    bool hasSavedVelocity = false;
    btVector3 savedLinear{0, 0, 0}, savedAngular{0, 0, 0};

    // Which walk it is in (Physics::syncAll). A quiet record (at rest: fixed
    // or settled, no parent, nothing on its way) is not synced each step:
    // its object's transform reports its changes, and the fields of its
    // components are compared byte for byte with `image` in a sync after a
    // physics field was written (PhysicsField.h).
    enum class Walk { Awake, Woken, Quiet };
    Walk walk = Walk::Woken;
    size_t quietAt = 0;  // its place in the quiet list
    struct Watched {
        const unsigned char* at;
        uint16_t size;
        uint16_t offset;  // in image
    };
    static constexpr size_t kMaxWatched = 4;
    static constexpr size_t kImageBytes = 192;
    Watched watched[kMaxWatched];
    uint8_t watchedCount = 0;
    unsigned char image[kImageBytes];
};

// What a slot stands for. Weak handles: a callback may destroy the collider
// or its object while a pair naming it is being delivered.
struct ColliderSlot {
    std::weak_ptr<Component> collider;
    std::weak_ptr<GameObject> object;
    Collider* raw = nullptr;
    bool trigger = false;
    PhysicsBody* body = nullptr;
};
struct SlotTable : std::unordered_map<uint32_t, ColliderSlot> {};

inline const ColliderSlot* findSlot(const SlotTable& slots, uint32_t id) {
    auto it = slots.find(id);
    return it == slots.end() ? nullptr : &it->second;
}

}  // namespace engine
