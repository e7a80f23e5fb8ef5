#pragma once
// The seam between the frame loop and the physics engine (engine/physics/).
// World::frame() calls simulate() once per frame, after the step sequences;
// the physics engine runs as many fixed steps as the frame's time calls for
// and delivers collision and trigger callbacks during them.
namespace engine {

class World;
class GameObject;

class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    virtual void simulate(World& world, float frameSeconds) = 0;
    // Drops everything of the objects that a scene load is about to destroy.
    virtual void clear() {}
    // The transform of an object that asked for it (GameObject::watchTransform)
    // changed.
    virtual void transformChanged(GameObject& /*object*/) {}
};

}  // namespace engine
