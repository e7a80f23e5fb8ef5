#pragma once
// Scene-file names of the physics components and their fields:
//   BoxCollider      size [x,y,z], center [x,y,z], isTrigger, friction, restitution
//   SphereCollider   radius, center, isTrigger, friction, restitution
//   CapsuleCollider  radius, height, direction (0 x, 1 y, 2 z), center, isTrigger, friction, restitution
//   Rigidbody        mass, useGravity, isKinematic, drag, angularDrag, freezeRotation,
//                    continuousCollision, canSleep, canSettle, velocity [x,y,z]
// Units: metres, kilograms, seconds. docs/physics.md has the meaning of each.
#include "engine/Scene.h"

namespace engine {

void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
