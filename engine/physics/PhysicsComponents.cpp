/*
 * Makes box, sphere and capsule colliders and rigid bodies known to the component registry, so
 * that scene data can set their fields by name. The colliders' shared fields are PhysicsField
 * wrappers, and the readValue overload here fills such a wrapper by way of a plain copy. A rigid
 * body's velocity goes through a setter function instead of a field.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// A scene's value for a physics field: read as the plain value, then
// written (and counted) only when it was read.
template <class V>
bool readValue(const SceneJson& j, PhysicsField<V>& out, SceneContext& ctx) {
    // Starts from the current value, so whatever the plain reader leaves alone keeps what the
    // component already had.
    V value = out;
    if (!readValue(j, value, ctx)) return false;
    // This assignment is what advances the write count, even when the new value equals the old
    // one. Reading straight into the wrapped value would bypass the count, and bodies at rest are
    // compared again only after it changes.
    out = value;
    return true;
}

namespace {
template <class T>
void colliderFields(ComponentTypeBuilder<T> type) {
    // The fields live in the base class; the registry wants them as members of T.
    type.field("isTrigger", static_cast<PhysicsField<bool> T::*>(&Collider::isTrigger))
        .field("friction", static_cast<PhysicsField<float> T::*>(&Collider::friction))
        .field("restitution", static_cast<PhysicsField<float> T::*>(&Collider::restitution));
}
}  // namespace

void registerPhysicsComponents(ComponentRegistry& registry) {
    colliderFields(registry.add<BoxCollider>("BoxCollider").field("size", &BoxCollider::size).field("center", &BoxCollider::center));
    colliderFields(registry.add<SphereCollider>("SphereCollider")
                       .field("radius", &SphereCollider::radius)
                       .field("center", &SphereCollider::center));
    colliderFields(registry.add<CapsuleCollider>("CapsuleCollider")
                       .field("radius", &CapsuleCollider::radius)
                       .field("height", &CapsuleCollider::height)
                       .field("direction", &CapsuleCollider::direction)
                       .field("center", &CapsuleCollider::center));
    registry.add<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("freezeRotation", &Rigidbody::freezeRotation)
        .field("continuousCollision", &Rigidbody::continuousCollision)
        .field("canSleep", &Rigidbody::canSleep)
        .field("canSettle", &Rigidbody::canSettle)
        .setter("velocity", [](Rigidbody& rb, const SceneJson& j, SceneContext& ctx) {
            // A failed read returns before setVelocity, so the body keeps the velocity it had.
            Vec3 v;
            if (!readValue(j, v, ctx)) return false;
            rb.setVelocity(v);
            return true;
        });
}

}  // namespace engine
