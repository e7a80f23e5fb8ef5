#pragma once
// What the frontend draws: plain data on the objects. Headless runs keep it
// all the same, so tests read what would be drawn.
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

enum class Mesh { Cube, Sphere, Plane, Cylinder };

// A mesh of unit size scaled by the object's transform, in one colour.
// The material is the object's own copy: setting its colour changes this
// object only.
class MeshRenderer : public Component {
public:
    Mesh mesh = Mesh::Cube;
    Color color{1, 1, 1, 1};
    bool castShadows = true;

    const Color& materialColor() const { return color; }
    void setMaterialColor(const Color& c) { color = c; }
};

// A polyline in world space, drawn as a ribbon facing the camera.
class LineRenderer : public Component {
public:
    float width = 0.1f;
    Color color{1, 0.9f, 0.2f, 1};

    int positionCount() const { return static_cast<int>(m_positions.size()); }
    void setPositionCount(int count) { m_positions.resize(count < 0 ? 0 : static_cast<size_t>(count)); }
    void setPosition(int index, const Vec3& p) { m_positions.at(static_cast<size_t>(index)) = p; }
    Vec3 getPosition(int index) const { return m_positions.at(static_cast<size_t>(index)); }
    const std::vector<Vec3>& positions() const { return m_positions; }

private:
    std::vector<Vec3> m_positions;
};

}  // namespace engine
