#pragma once
// A perspective camera. The main camera is the first active one tagged
// "MainCamera" (or else the first active camera). It looks along its
// object's forward axis.
#include "engine/GameObject.h"

namespace engine {

struct Screen {
    int width = 1280;
    int height = 720;
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color background{0.19f, 0.30f, 0.47f, 1.0f};

    // Screen pixels (origin bottom-left) -> viewport (0..1, y up).
    Vec2 screenToViewport(Vec2 screen) const;
    Vec2 viewportToScreen(Vec2 viewport) const;
    // Screen point (x, y pixels, z = distance in front of the camera along its
    // forward axis) -> world point.
    Vec3 screenToWorld(const Vec3& screen) const;
    // World point -> screen pixels (x, y) and depth along forward (z).
    Vec3 worldToScreen(const Vec3& world) const;
    float aspect() const;
};

}  // namespace engine
