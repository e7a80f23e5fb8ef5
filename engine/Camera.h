#pragma once
// A perspective camera. The main camera is the first active one tagged
// "MainCamera" (or else the first active camera). It looks along its
// object's forward axis.
//
// Fit to the window: `fieldOfView` is the vertical field of view of windows
// at least `fitAspect` wide (width / height). A narrower window (a phone held
// upright) keeps the horizontal field of view that `fitAspect` gives and sees
// more above and below instead, so what the scene frames for that shape stays
// in view across the width at every shape. Rendering, screen <-> world and
// screen -> viewport all go through verticalFieldOfView().
#include "engine/GameObject.h"

namespace engine {

struct Screen {
    int width = 1280;
    int height = 720;
};

class Camera : public Component {
public:
    // The narrowest shape that still shows the game's boards whole at the
    // scene's vertical field of view (they need 0.88), with a small margin.
    static constexpr float kDefaultFitAspect = 0.92f;

    float fieldOfView = 60.0f;  // vertical, degrees, at aspects of fitAspect and wider
    float fitAspect = kDefaultFitAspect;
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
    // The vertical field of view in degrees for a window of this aspect (the
    // current screen's when none is given).
    float verticalFieldOfView(float windowAspect) const;
    float verticalFieldOfView() const { return verticalFieldOfView(aspect()); }
};

}  // namespace engine
