#pragma once
// Colliders: the shapes that take part in physics.
//
// A collider on an object without a Rigidbody is static: it never moves by
// physics, and when its transform is moved (by code or by a parent) the shape
// follows before the next physics step, pushing dynamic bodies on its way.
// With a Rigidbody on the same object, the object's solid colliders make up
// that body. A trigger collider (isTrigger) never blocks anything: it reports
// colliders of objects with a Rigidbody that start and stop overlapping it
// (Behaviour::onTriggerEnter / onTriggerExit on both objects).
//
// Every field may be changed at any time, also from inside a physics callback;
// the change takes effect before the next fixed step or ray cast (isTrigger in
// both directions, sizes, friction, restitution). Shapes are scaled by the
// transform's lossyScale(). Units are metres. Main thread only.
#include "engine/GameObject.h"
#include "engine/physics/PhysicsField.h"

namespace engine {

class Collider : public Component {
public:
    PhysicsField<bool> isTrigger = false;
    // Per collider; Bullet multiplies the values of the two colliders of a
    // contact (0.6 and 0.6 act as 0.36).
    PhysicsField<float> friction = 0.6f;
    PhysicsField<float> restitution = 0.0f;

    enum class Shape { Box, Sphere, Capsule };
    // Shape parameters that the physics compares to what it built.
    struct ShapeKey {
        Shape type = Shape::Box;
        Vec3 a{};
        Vec3 center{};
        float r = 0, h = 0;
        int axis = 0;
        bool isTrigger = false;
        friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
    };
    virtual ShapeKey shapeKey() const = 0;

protected:
    void onAttach() override;
    void onDetach() override;
    void onActiveChanged(bool activeAndEnabled) override;
};

// An axis-aligned box in the object's own space.
class BoxCollider : public Collider {
public:
    PhysicsField<Vec3> size = Vec3{1, 1, 1};
    PhysicsField<Vec3> center;
    ShapeKey shapeKey() const override { return {Shape::Box, size, center, 0, 0, 0, isTrigger}; }
};

// The radius is scaled by the largest of the three scale factors.
class SphereCollider : public Collider {
public:
    PhysicsField<float> radius = 0.5f;
    PhysicsField<Vec3> center;
    ShapeKey shapeKey() const override { return {Shape::Sphere, {}, center, radius, 0, 0, isTrigger}; }
};

// `height` is the whole length, caps included; `direction` is the axis it
// lies along: 0 = x, 1 = y, 2 = z.
class CapsuleCollider : public Collider {
public:
    PhysicsField<float> radius = 0.5f;
    PhysicsField<float> height = 2.0f;
    PhysicsField<int> direction = 1;
    PhysicsField<Vec3> center;
    ShapeKey shapeKey() const override { return {Shape::Capsule, {}, center, radius, height, direction, isTrigger}; }
};

}  // namespace engine
