// Queries: ray casts against the colliders where their transforms are now.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/Settling.h"

namespace engine {

namespace {

// A ray origin this close to a shape's surface counts as on it.
constexpr float kOnSurface = 1e-3f;
// Caps the ray, so that even an infinite maxDistance gives Bullet a finite end point.
constexpr float kMaxRayLength = 1e5f;

}  // namespace

bool shapeContains(const btCollisionShape& shape, const btVector3& p) {
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        // The half extents with margin reach the box's real faces; without it the test would run
        // against a smaller box. With a half extent of 0.5, x = 0.5008 still counts as on the face
        // and x = 0.502 does not.
        btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        return std::fabs(p.x()) <= h.x() + kOnSurface && std::fabs(p.y()) <= h.y() + kOnSurface &&
               std::fabs(p.z()) <= h.z() + kOnSurface;
    }
    case SPHERE_SHAPE_PROXYTYPE:
        return p.length() <= static_cast<const btSphereShape&>(shape).getRadius() + kOnSurface;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(shape);
        int axis = c.getUpAxis();
        btVector3 q(0, 0, 0);  // the closest point of the capsule's core segment
        // Clamping to the segment handles the round caps and the straight side alike. With half
        // height 0.5 and radius 0.25, a point 0.7 up the axis gets q at 0.5, is 0.2 away, and so
        // lies inside.
        q[axis] = std::clamp(p[axis], -c.getHalfHeight(), c.getHalfHeight());
        return (p - q).length() <= c.getRadius() + kOnSurface;
    }
    // Other shape types never contain a point, so a ray that starts inside one is not kept from
    // hitting it.
    default:
        return false;
    }
}

bool PhysicsBody::contains(const btVector3& worldPoint) const {
    const btTransform& w = body->getWorldTransform();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return shapeContains(*shape, w.invXform(worldPoint));
    const auto& compound = static_cast<const btCompoundShape&>(*shape);
    // Each child has its own pose within the body, so the point is taken into each child's space
    // in turn; one child that holds it is enough.
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (shapeContains(*compound.getChildShape(i), (w * compound.getChildTransform(i)).invXform(worldPoint)))
            return true;
    return false;
}

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                                           QueryTriggerInteraction triggers, const Collider* ignore) {
    // Must come before the ray test, which sees only the poses Bullet holds, not the objects'
    // transforms.
    sync();
    Vec3 dir = direction.normalized();
    // Written as a negated comparison so that a NaN distance is turned away along with zero and
    // negative ones.
    if (dir.lengthSquared() == 0 || !(maxDistance > 0)) return std::nullopt;
    float length = std::min(maxDistance, kMaxRayLength);
    bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                       (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
        // Bullet asks this before it tests the body's shape. The override replaces the base
        // class's group and mask test, so only the conditions below decide.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            auto* body = static_cast<const PhysicsBody*>(object->getUserPointer());
            if (!body) return false;
            if (body->kind == PhysicsBody::Trigger && !hitTriggers) return false;
            int layer = body->record->raw->layer();
            // The range check comes first because shifting by a negative or too large count is
            // undefined. Layer 3, for example, needs bit value 8 in the mask.
            if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) return false;
            for (Collider* c : body->colliders)
                if (c == ignore) return false;
            // The ray starts in or on this collider (inside the ball, on the
            // mirror it was reflected from): it is not what the ray hits.
            return !body->contains(m_rayFromWorld);
        }
        // Bullet reports a hit only when it is nearer than the last, so child ends up belonging to
        // the closest one. For a compound the triangle index carries the child's index; a hit
        // without shape info resets it to -1, so no index lingers from a farther compound.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
            child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        bool hitTriggers = false;
        int layerMask = 0;
        const Collider* ignore = nullptr;
        int child = -1;
    };
    btVector3 from = bt(origin), to = bt(origin + dir * length);
    Callback callback(from, to);
    callback.hitTriggers = hitTriggers;
    callback.layerMask = layerMask;
    callback.ignore = ignore;
    // Bullet's default convex ray test is off by millimetres and degrees;
    // reflections need the exact one.
    callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    m_world->rayTest(from, to, callback);
    // Parked bodies are out of the main world and need a ray test of their own. Sharing the
    // callback keeps the closest fraction: after a hit at 0.5 in the main world, a parked body
    // counts only below 0.5.
    if (m_settling->parkedCount() > 0) m_settling->parkedWorld().rayTest(from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    auto* body = static_cast<const PhysicsBody*>(callback.m_collisionObject->getUserPointer());
    RaycastHit hit;
    hit.point = fromBt(callback.m_hitPointWorld);
    hit.normal = fromBt(callback.m_hitNormalWorld).normalized();
    // The fraction is of the capped length, not of maxDistance: 0.25 along a 20 metre ray is 5
    // metres.
    hit.distance = float(callback.m_closestHitFraction) * length;
    // A body with one collider passes -1, which slotAt answers with its only slot; the child index
    // matters only for several.
    const ColliderSlot* info = findSlot(*m_slots, body->slotAt(body->slots.size() > 1 ? callback.child : -1));
    hit.collider = info ? info->raw : nullptr;
    return hit;
}

}  // namespace engine
