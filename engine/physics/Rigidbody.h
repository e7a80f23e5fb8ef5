#pragma once
// A rigid body: makes the solid colliders of its object move by physics.
//
// Dynamic (the default): gravity, contacts and velocity move it; its transform
// is written back after every fixed step. Kinematic (isKinematic): moved only
// by its transform, it pushes dynamic bodies and is pushed by nothing.
// Setting the object's transform of a dynamic body teleports it.
//
// Fields may change at any time (mass while the body moves, too); the change
// takes effect before the next fixed step or ray cast (PhysicsField.h). velocity() and
// setVelocity() act on the body at once; setting a velocity wakes a sleeping
// or settled body. Without a collider on its object there is no body:
// velocity reads zero and a set velocity is kept for when a collider arrives.
// Main thread only.
#include "engine/GameObject.h"
#include "engine/physics/PhysicsField.h"

class btRigidBody;

namespace engine {

class Physics;
class Settling;

class Rigidbody : public Component {
public:
    PhysicsField<float> mass = 1.0f;          // kg; values below 1e-4 act as 1e-4
    PhysicsField<bool> useGravity = true;
    PhysicsField<bool> isKinematic = false;
    PhysicsField<float> drag = 0.0f;          // per second: velocity falls by 1 - e^-drag each second
    PhysicsField<float> angularDrag = 0.05f;  // the same for the angular velocity
    PhysicsField<bool> freezeRotation = false;
    // Swept collision for fast small bodies (a ball shot at a thin wall).
    PhysicsField<bool> continuousCollision = false;
    // Sleeping stops a body that has rested below 0.8 m/s and 1 rad/s for
    // 2 s until something touches it; false keeps it awake for good.
    PhysicsField<bool> canSleep = true;
    // Settling: a body that has rested (Physics::settleSpeed, settleSpin for
    // settleSeconds) while everything it touches rests too leaves the
    // simulation where it is and goes on colliding as a fixed shape. Whatever
    // moves into it, a script that moves it, sets its velocity or changes a
    // field brings it back as a dynamic body, where it was, at rest.
    PhysicsField<bool> canSettle = false;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // rad/s, world axes
    void setAngularVelocity(const Vec3& w);
    // Whether the body moves, and if not, why: Asleep is Bullet's sleep
    // (canSleep; woken by what touches it), Settled is a fixed shape
    // (canSettle; brought back by what comes into its reach). Neither moves
    // until it is woken; wakeUp() ends both.
    enum class Rest { Moving, Asleep, Settled };
    Rest rest() const;
    bool atRest() const { return rest() != Rest::Moving; }
    // Back to a simulated, awake body (from sleep or settled); no jump.
    void wakeUp();

protected:
    void onAttach() override;
    void onDetach() override;
    void onActiveChanged(bool activeAndEnabled) override;

private:
    friend class Physics;
    friend class Settling;
    btRigidBody* m_body = nullptr;  // set by Physics while the body exists
    bool m_settled = false;         // set by Physics
    Vec3 m_pendingVelocity{};
    Vec3 m_pendingAngular{};
};

}  // namespace engine
