#pragma once
// Turns the ball about its own up axis while the primary pointer is dragged
// sideways: each frame the ball turns by (horizontal pointer movement since
// the previous frame, in viewport units of the main camera) x speed x the
// frame's duration, in degrees. Vertical movement is ignored; there is no
// limit on the angle. Sets PlayerControl::isClicking while the pointer is down
// or held (PlayerControl clears it on release). Main thread, every frame.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class PlayerControl;
class RayCastReflection;

class InputControls : public engine::Behaviour {
public:
    float speed = 0;  // degrees per viewport unit per second of frame time
    engine::Vec3 startPos{};
    engine::Vec3 endPos{};
    engine::Ref<PlayerControl> pc;
    engine::Ref<RayCastReflection> rcr;

    void start() override;
    void update() override;

private:
    engine::Vec3 pointerViewport() const;
};
