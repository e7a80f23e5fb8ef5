#include "engine/Camera.h"

#include "engine/World.h"

namespace engine {

float Camera::aspect() const {
    const Screen& s = world().screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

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
    float halfHeight = std::tan(fieldOfView * 0.5f * kDegToRad) * screen.z;
    float halfWidth = halfHeight * aspect();
    const Transform& t = transform();
    return t.position() + t.forward() * screen.z + t.right() * ((v.x * 2 - 1) * halfWidth) +
           t.up() * ((v.y * 2 - 1) * halfHeight);
}

Vec3 Camera::worldToScreen(const Vec3& world) const {
    const Transform& t = transform();
    Vec3 d = world - t.position();
    float depth = Vec3::dot(d, t.forward());
    if (std::fabs(depth) < 1e-6f) return {0, 0, depth};
    float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    float vx = Vec3::dot(d, t.right()) / (depth * tanHalf * aspect());
    float vy = Vec3::dot(d, t.up()) / (depth * tanHalf);
    Vec2 s = viewportToScreen({(vx + 1) * 0.5f, (vy + 1) * 0.5f});
    return {s.x, s.y, depth};
}

}  // namespace engine
