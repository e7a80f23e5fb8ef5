/*
 * Holds the out-of-line colour and quaternion maths and the text form of these types. Angles enter
 * in degrees through axisAngle, whose results euler multiplies together; eulerAngles goes the
 * other way by normalizing, taking rotation matrix entries and wrapping each angle.
 */
#include "engine/Math.h"

#include <algorithm>

namespace engine {

std::ostream& operator<<(std::ostream& out, const Vec3& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

std::ostream& operator<<(std::ostream& out, const Quat& q) {
    return out << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

Color Color::lerp(const Color& from, const Color& to, float t) {
    t = clamp01(t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Quat Quat::axisAngle(const Vec3& axis, float degrees) {
    Vec3 n = axis.normalized();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float pitchX, float yawY, float rollZ) {
    // A product turns a vector by its right-hand factor first, so swapping factors here would
    // change the result and break eulerAngles, which assumes this order.
    return axisAngle(Vec3::up(), yawY) * axisAngle(Vec3::right(), pitchX) * axisAngle(Vec3::forward(), rollZ);
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(const Vec3& v) const {
    // v' = v + 2w(u x v) + 2u x (u x v), u = (x, y, z)
    Vec3 u{x, y, z};
    Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * w + Vec3::cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    // Dividing by a length of zero would give NaN, so a degenerate quaternion becomes no rotation.
    if (l < 1e-12f) return identity();
    return {x / l, y / l, z / l, w / l};
}

namespace {
float wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative such as -0.000001 rounds to exactly 360 in a float, which must
    // come back as 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vec3 Quat::eulerAngles() const {
    Quat q = normalized();
    // Rotation matrix entries of R = Ry * Rx * Rz.
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    // Rounding can push the entry slightly past 1, where asin returns NaN.
    float sinPitch = std::clamp(-m12, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Gimbal lock: roll folds into yaw.
        yaw = std::atan2(-m20, m00);
        // Only yaw minus roll (pitch 90) or yaw plus roll (pitch -90) can be recovered: euler(90,
        // 50, 20) reads back as about (90, 30, 0).
        roll = 0;
    }
    return {wrap360(pitch * kRadToDeg), wrap360(yaw * kRadToDeg), wrap360(roll * kRadToDeg)};
}

}  // namespace engine
