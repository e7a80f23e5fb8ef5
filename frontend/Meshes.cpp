/*
 * Builds the vertices and triangle indices of four unit shapes, each in a fresh MeshData that
 * makeMesh() returns by value. Corners are repeated wherever faces need different normals, so flat
 * faces stay flat under lighting. Round surfaces take the same normal on both sides of a shared
 * edge and so shade smoothly.
 */
#include "frontend/Meshes.h"

#include <cmath>

namespace frontend {

namespace {

using engine::Vec3;

void addVertex(MeshData& mesh, const Vec3& p, const Vec3& n) {
    mesh.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
}

// A quad from four corners given counter-clockwise seen from its normal side.
void addQuad(MeshData& mesh, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n) {
    // Taken before the vertices are added, so the indices count from this quad's first corner. The
    // two triangles share the diagonal from a to c.
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    addVertex(mesh, a, n);
    addVertex(mesh, b, n);
    addVertex(mesh, c, n);
    addVertex(mesh, d, n);
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Six faces of four corners of their own: 24 vertices and 36 indices.
MeshData cube() {
    MeshData mesh;
    // Each face: normal n, and two in-plane axes u, v with u x v = n, so the
    // corners -u-v, +u-v, +u+v, -u+v run counter-clockwise seen from outside.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& f : faces) {
        // Halving all three axes gives an edge of 1: the +x face starts at the corner (0.5, -0.5,
        // -0.5).
        const Vec3 c = f[0] * 0.5f, u = f[1] * 0.5f, v = f[2] * 0.5f;
        addQuad(mesh, c - u - v, c + u - v, c + u + v, c - u + v, f[0]);
    }
    return mesh;
}

// A grid of 19 rows by 33 columns. The last column repeats the first one's place, so s + 1 never
// has to wrap round. On a unit sphere the normal is also the direction of the point, hence the
// position n * 0.5.
MeshData sphere() {
    MeshData mesh;
    const int rings = 18, segments = 32;
    for (int r = 0; r <= rings; ++r) {
        const float theta = engine::kPi * static_cast<float>(r) / rings;  // from +y down
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * engine::kPi * static_cast<float>(s) / segments;
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            addVertex(mesh, n * 0.5f, n);
        }
    }
    const uint32_t stride = segments + 1;
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // b lies one ring below a: for r = 0, s = 0 they are 33 and 0, giving the triangles 0,
            // 1, 34 and 0, 34, 33. At the poles one triangle of each pair has practically no area,
            // which is harmless.
            const uint32_t a = r * stride + s, b = a + stride;
            mesh.indices.insert(mesh.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    return mesh;
}

MeshData plane() {
    MeshData mesh;
    addQuad(mesh, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
    return mesh;
}

// The side and the caps share no vertices, because at the rim one needs a radial normal and the
// other a vertical one.
MeshData cylinder() {
    MeshData mesh;
    const int segments = 32;
    // Side: a strip of quads with outward normals.
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2 * engine::kPi * static_cast<float>(s) / segments;
        const float a1 = 2 * engine::kPi * static_cast<float>(s + 1) / segments;
        const Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        addVertex(mesh, n0 * 0.5f + Vec3{0, -0.5f, 0}, n0);
        addVertex(mesh, n0 * 0.5f + Vec3{0, 0.5f, 0}, n0);
        addVertex(mesh, n1 * 0.5f + Vec3{0, 0.5f, 0}, n1);
        addVertex(mesh, n1 * 0.5f + Vec3{0, -0.5f, 0}, n1);
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Caps: fans around their centres.
    for (float y : {0.5f, -0.5f}) {
        const Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        const auto centre = static_cast<uint32_t>(mesh.vertices.size());
        addVertex(mesh, {0, y, 0}, n);
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * engine::kPi * static_cast<float>(s) / segments;
            // The rim starts at centre + 1 and its last vertex repeats the first place, so the
            // fan's highest index, centre + 33 at s = 31, still exists.
            addVertex(mesh, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n);
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // Seen from outside, the angle runs the opposite way on the two caps, so the order is
            // swapped to keep both counter-clockwise.
            if (y > 0)
                mesh.indices.insert(mesh.indices.end(), {centre, centre + s + 2, centre + s + 1});
            else
                mesh.indices.insert(mesh.indices.end(), {centre, centre + s + 1, centre + s + 2});
        }
    }
    return mesh;
}

}  // namespace

MeshData makeMesh(engine::Mesh mesh) {
    switch (mesh) {
        case engine::Mesh::Cube: return cube();
        case engine::Mesh::Sphere: return sphere();
        case engine::Mesh::Plane: return plane();
        case engine::Mesh::Cylinder: return cylinder();
    }
    // Reached only by a value outside the cases above, which gets a cube rather than an empty
    // mesh.
    return cube();
}

}  // namespace frontend
