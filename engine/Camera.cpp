/*
 * Converts points between screen pixels, the viewport and world space for a perspective camera.
 * Both world conversions work along the transform's axes and scale by the half-angle tangent from
 * verticalFieldOfView(), so they have to change together. The pixel size is read from the world's
 * Screen on each call; nothing is cached.
 */
#include "engine/Camera.h"

#include "engine/World.h"

namespace engine {

float Camera::aspect() const {
    const Screen& s = world().screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

float Camera::verticalFieldOfView(float windowAspect) const {
    if (!(windowAspect > 0) || !(fitAspect > 0) || windowAspect >= fitAspect) return fieldOfView;
    // Widens the vertical angle so that the horizontal one stays what fitAspect gives: 60 degrees
    // at 0.92 becomes about 98 in a window of 0.46.
    const float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad) * fitAspect / windowAspect;
    return 2.0f * std::atan(tanHalf) / kDegToRad;
}

namespace {
float tanHalf(const Camera& camera) { return std::tan(camera.verticalFieldOfView() * 0.5f * kDegToRad); }
}  // namespace

Vec2 Camera::screenToViewport(Vec2 screen) const {
    const Screen& s = world().screen();
    return {s.width > 0 ? screen.x / static_cast<float>(s.width) : 0.0f,
            s.height > 0 ? screen.y / static_cast<float>(s.height) : 0.0f};
}

Vec2 Camera::viewportToScreen(Vec2 viewport) const {
    const Screen& s = world().screen();
    return {viewport.x * static_cast<float>(s.width), viewport.y * static_cast<float>(s.height)};
}

Vec3 Camera::screenToWorld(const Vec3& screen) const {
    Vec2 v = screenToViewport({screen.x, screen.y});
    float halfHeight = tanHalf(*this) * screen.z;
    float halfWidth = halfHeight * aspect();
    const Transform& t = transform();
    return t.position() + t.forward() * screen.z + t.right() * ((v.x * 2 - 1) * halfWidth) +
           t.up() * ((v.y * 2 - 1) * halfHeight);
}

Vec3 Camera::worldToScreen(const Vec3& world) const {
    const Transform& t = transform();
    Vec3 d = world - t.position();
    float depth = Vec3::dot(d, t.forward());
    // In the camera's own plane the divisions below would blow up. Behind the camera depth is
    // negative and x and y come out mirrored, so callers should test z first.
    if (std::fabs(depth) < 1e-6f) return {0, 0, depth};
    const float tanV = tanHalf(*this);
    float vx = Vec3::dot(d, t.right()) / (depth * tanV * aspect());
    float vy = Vec3::dot(d, t.up()) / (depth * tanV);
    Vec2 s = viewportToScreen({(vx + 1) * 0.5f, (vy + 1) * 0.5f});
    return {s.x, s.y, depth};
}

}  // namespace engine
