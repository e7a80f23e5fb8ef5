#pragma once
// Moves and spins an obstacle back and forth. Every frame it rotates by
// myRotation x frame time (Euler degrees, own axes) and moves by
// speed x direction x frame time along its own x axis (xAxis) and/or own z
// axis (zAxis); it turns back at the absolute world bounds x = +-xDistance and
// z = +-zDistance (symmetric about 0, not offsets from its start). One
// direction serves both axes.
//
// Contacts: a trigger contact with the ball (tag "Player") logs the collider's
// trigger flag ("True"/"False"); touching a domino (tag "Dom") turns the
// collider into a trigger for good, so dominoes and the ball pass through.
// Main thread.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class obstacleMovement : public engine::Behaviour {
public:
    float speed = 0;
    float xDistance = 0;
    float zDistance = 0;
    float direction = 1;
    bool xAxis = false;
    bool zAxis = false;
    engine::Vec3 myRotation{};
    engine::Ref<engine::Collider> colly;

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;
};
