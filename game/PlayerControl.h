#pragma once
// The ball's travel. On the release of the primary pointer the ball follows
// the hit points of the aim path (RayCastReflection::pos, shared, not
// copied): every frame its rigid body's velocity is set to speed towards
// points[currentPos], and a point counts as reached within 0.5 world units.
// Once the last point is reached no velocity is imposed any more. Touching a
// collider tagged "Dom" or "Obstacle`" sets speed to 0 and the mass to 0.1;
// the first "Dom" touched is a vibration pulse (GameSettings::Pulse::Hit).
//
// States: waiting (before the first release), travelling (a point remains),
// free (all points reached, or none). Only a scene reload returns to waiting;
// currentPos only grows. Main thread: every frame and on collision events.
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Task.h"
#include "engine/physics/Rigidbody.h"

class RayCastReflection;

class PlayerControl : public engine::Behaviour {
public:
    static constexpr float kReachRadius = 0.5f;

    float speed = 0;  // world units per second
    bool isClicking = false;
    bool moveinPath = false;
    engine::Ref<engine::LineRenderer> lineRenderer;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<RayCastReflection> rcr;
    std::shared_ptr<std::vector<engine::Vec3>> points;
    int currentPos = 0;

    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    bool ReachedGivenPoint(const engine::Vec3& destination) const;
    // The release routine: takes the path now, then waits one frame.
    engine::Task RigidBodyMovement();

private:
    bool m_hitFelt = false;  // the first domino's pulse was given
};
