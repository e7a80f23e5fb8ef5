#pragma once
// The unit meshes that engine::MeshRenderer names, built on the CPU.
//
// Sizes (before the object's scale): Cube 1 x 1 x 1 centred on the origin;
// Sphere of diameter 1; Plane 1 x 1 in x-z at y = 0, facing +y; Cylinder of
// diameter 1 and height 1 along y, centred. So a scale equals the object's
// size in world units, the same sizes the physics colliders take.
//
// Normals point outwards. The renderer draws both sides of every triangle
// (no face culling), so winding does not matter.
#include <cstdint>
#include <vector>

#include "engine/Rendering.h"

namespace frontend {

struct MeshVertex {
    float position[3];
    float normal[3];
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles
};

MeshData makeMesh(engine::Mesh mesh);

}  // namespace frontend
