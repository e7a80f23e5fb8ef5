#pragma once
// 4x4 matrices for drawing the world with OpenGL.
//
// The engine's frame is x right, y up, z forward; OpenGL's eye space looks
// down -z. viewMatrix() does that flip, so a point that the engine's
// Camera::worldToScreen puts at pixel (x, y) lands on the same pixel here
// (tests/frontend checks the two against each other).
//
// Matrices are column-major (m[column * 4 + row]), as glUniformMatrix4fv
// takes them without transposing.
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace frontend {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    // Point with w = 1, divided by the resulting w.
    engine::Vec3 transformPoint(const engine::Vec3& p) const;
    // Result of (x, y, z, 1) before the divide: {x, y, z, w}.
    void transform(const engine::Vec3& p, float out[4]) const;
};

// The object's world pose as drawn: translation * rotation * scale, with the
// engine's world position, rotation and lossy scale (the same pose the
// engine's transformPoint and the physics colliders use).
Mat4 modelMatrix(const engine::Transform& transform);

// World -> OpenGL eye space for a viewer at `eye` whose axes are the given
// unit vectors (engine frame).
Mat4 viewFromBasis(const engine::Vec3& eye, const engine::Vec3& right, const engine::Vec3& up,
                   const engine::Vec3& forward);
Mat4 viewMatrix(const engine::Transform& camera);

// OpenGL clip space; fovY in degrees.
Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
Mat4 orthographic(float left, float right, float bottom, float top, float nearClip, float farClip);

// Projection * view of a camera for a drawable of width x height pixels.
Mat4 cameraViewProjection(const engine::Camera& camera, int width, int height);

// World point -> pixels with the origin at the bottom-left corner; z is
// the clip-space w (distance in front of the camera). Behind the camera
// z <= 0 and x, y are meaningless.
engine::Vec3 projectToPixels(const Mat4& viewProjection, const engine::Vec3& world, int width, int height);

// Rotation part of a model matrix applied to a normal, for scaled objects:
// the inverse transpose of the upper 3x3, column-major 3x3 output.
void normalMatrix(const Mat4& model, float out[9]);

}  // namespace frontend
