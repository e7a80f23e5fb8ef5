/*
 * Builds the matrices that take a point from an object's space through the world and the camera to
 * OpenGL's clip space, and from there to pixels. Points are column vectors, so the matrix applied
 * first stands on the right and translation sits in the last column. cameraViewProjection() makes
 * the product that projectToPixels() can take; normalMatrix() handles directions, which need a
 * different matrix from points.
 */
#include "frontend/RenderMath.h"

#include <cmath>

namespace frontend {

using engine::Vec3;

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, column);
            r.at(row, column) = sum;
        }
    return r;
}

// Takes p with w = 1, so translation applies, and leaves the division by w to the caller.
void Mat4::transform(const Vec3& p, float out[4]) const {
    for (int row = 0; row < 4; ++row)
        out[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
}

Vec3 Mat4::transformPoint(const Vec3& p) const {
    float r[4];
    transform(p, r);
    // A w of practically zero is replaced by 1, which avoids dividing by zero.
    float w = std::fabs(r[3]) > 1e-12f ? r[3] : 1.0f;
    return {r[0] / w, r[1] / w, r[2] / w};
}

// Scale acts first, then rotation, then translation. The bottom row is not written, so this relies
// on a new Mat4 having 0, 0, 0, 1 there.
Mat4 modelMatrix(const engine::Transform& transform) {
    const engine::Quat q = transform.rotation();
    const Vec3 s = transform.lossyScale();
    const Vec3 p = transform.position();
    // Columns are the rotated, scaled unit axes: whatever convention the
    // quaternion uses, this matches how the engine rotates points.
    const Vec3 x = q * Vec3{s.x, 0, 0};
    const Vec3 y = q * Vec3{0, s.y, 0};
    const Vec3 z = q * Vec3{0, 0, s.z};
    Mat4 m;
    m.at(0, 0) = x.x, m.at(1, 0) = x.y, m.at(2, 0) = x.z;
    m.at(0, 1) = y.x, m.at(1, 1) = y.y, m.at(2, 1) = y.z;
    m.at(0, 2) = z.x, m.at(1, 2) = z.y, m.at(2, 2) = z.z;
    m.at(0, 3) = p.x, m.at(1, 3) = p.y, m.at(2, 3) = p.z;
    return m;
}

Mat4 viewFromBasis(const Vec3& eye, const Vec3& right, const Vec3& up, const Vec3& forward) {
    // Rows: right, up, -forward (OpenGL looks down -z).
    const Vec3 rows[3] = {right, up, -forward};
    Mat4 m;
    for (int r = 0; r < 3; ++r) {
        m.at(r, 0) = rows[r].x;
        m.at(r, 1) = rows[r].y;
        m.at(r, 2) = rows[r].z;
        // Moves the eye to the origin: with the eye at (0, 0, 5) looking down -z, the third row
        // gets -5, so the world's origin lands at z = -5, in front of the camera.
        m.at(r, 3) = -Vec3::dot(rows[r], eye);
    }
    return m;
}

Mat4 viewMatrix(const engine::Transform& camera) {
    return viewFromBasis(camera.position(), camera.right(), camera.up(), camera.forward());
}

// Maps the near plane to -1 and the far plane to 1, and needs them to differ. With 1 and 3 the
// depth entries are -2 and -3: z = -1 gives -1 / 1 = -1, z = -3 gives 3 / 3 = 1.
Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
    const float f = 1.0f / std::tan(fovYDegrees * 0.5f * engine::kDegToRad);
    Mat4 m;
    m.at(0, 0) = f / aspect;
    m.at(1, 1) = f;
    m.at(2, 2) = (farClip + nearClip) / (nearClip - farClip);
    m.at(2, 3) = 2.0f * farClip * nearClip / (nearClip - farClip);
    // Makes w the distance in front of the camera, which projectToPixels() tests and returns.
    m.at(3, 2) = -1.0f;
    m.at(3, 3) = 0.0f;
    return m;
}

// w stays 1, so size does not change with depth. Opposite bounds must differ, since each pair's
// difference is a divisor.
Mat4 orthographic(float left, float right, float bottom, float top, float nearClip, float farClip) {
    Mat4 m;
    m.at(0, 0) = 2.0f / (right - left);
    m.at(1, 1) = 2.0f / (top - bottom);
    m.at(2, 2) = -2.0f / (farClip - nearClip);
    m.at(0, 3) = -(right + left) / (right - left);
    m.at(1, 3) = -(top + bottom) / (top - bottom);
    m.at(2, 3) = -(farClip + nearClip) / (farClip - nearClip);
    return m;
}

Mat4 cameraViewProjection(const engine::Camera& camera, int width, int height) {
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    return perspective(camera.verticalFieldOfView(aspect), aspect, camera.nearClip, camera.farClip) * viewMatrix(camera.transform());
}

Vec3 projectToPixels(const Mat4& viewProjection, const Vec3& world, int width, int height) {
    float c[4];
    viewProjection.transform(world, c);
    // At or behind the camera the division would be meaningless or mirrored. The caller must check
    // z before using x and y, which are just 0 here.
    if (c[3] <= 1e-6f) return {0, 0, c[3]};
    const float ndcX = c[0] / c[3];
    const float ndcY = c[1] / c[3];
    return {(ndcX + 1) * 0.5f * static_cast<float>(width), (ndcY + 1) * 0.5f * static_cast<float>(height), c[3]};
}

void normalMatrix(const Mat4& model, float out[9]) {
    // Inverse transpose of the 3x3 = cofactor matrix / determinant.
    auto a = [&](int r, int c) { return model.at(r, c); };
    float cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the indices cyclically builds the cofactor's sign in: for r = 0, c = 1 it
            // gives a12 * a20 - a10 * a22, already negated.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    // A zero scale makes the determinant 0; the bare cofactors still give a direction. For the
    // scale (1, 0, 1) only the y entry is left, so an upward normal stays upward.
    if (std::fabs(det) < 1e-20f) det = 1.0f;
    // (M^-1)^T = cof / det; column-major out[c * 3 + r].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = cof[r][c] / det;
}

}  // namespace frontend
