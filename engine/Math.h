#pragma once
// Small vector math of the engine layer.
//
// Axes: x right, y up, z forward. A positive turn about y (yaw) takes forward
// towards right. Euler angles are in degrees and compose as the usual game
// engines do: roll about z first, then pitch about x, then yaw about y, all
// about the parent's fixed axes (q = yaw * pitch * roll).
#include <cmath>
#include <ostream>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;

    Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    friend Vec3 operator*(float s, const Vec3& v) { return v * s; }
    // Exact component equality (the aim path's duplicate rule needs exactly this).
    friend bool operator==(const Vec3&, const Vec3&) = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    Vec3 normalized() const {
        float l = length();
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 cross(const Vec3& a, const Vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float distance(const Vec3& a, const Vec3& b) { return (a - b).length(); }
    // Reflects `direction` about the plane with unit normal `normal`.
    static Vec3 reflect(const Vec3& direction, const Vec3& normal) {
        return direction - normal * (2.0f * dot(direction, normal));
    }
    static Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
};

std::ostream& operator<<(std::ostream& out, const Vec3& v);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    // Channel by channel; t is clamped to [0, 1].
    static Color lerp(const Color& from, const Color& to, float t);
};

std::ostream& operator<<(std::ostream& out, const Color& c);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static Quat identity() { return {}; }
    static Quat axisAngle(const Vec3& axis, float degrees);
    // Degrees, composed as described at the top of this file.
    static Quat euler(float pitchX, float yawY, float rollZ);
    static Quat euler(const Vec3& degrees) { return euler(degrees.x, degrees.y, degrees.z); }

    Quat operator*(const Quat& o) const;
    Vec3 operator*(const Vec3& v) const;  // rotates v
    Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    // Euler angles in degrees, each in [0, 360), the inverse of euler().
    Vec3 eulerAngles() const;

    friend bool operator==(const Quat&, const Quat&) = default;
};

std::ostream& operator<<(std::ostream& out, const Quat& q);

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace engine
