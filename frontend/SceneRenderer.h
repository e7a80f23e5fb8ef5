#pragma once
// Draws the world's 3D content with OpenGL 3.3 core: every active object's
// enabled MeshRenderer (unit mesh scaled by its transform, its own material
// colour) lit by one directional light with soft shadows (a 5 x 5 filtered
// shadow map) and a sky/ground ambient, then every enabled LineRenderer as a
// ribbon of its width that faces the camera. The view is the world's main
// camera; without one, only the clear colour is drawn.
//
// Translucent colours (alpha below 1) are drawn after the opaque ones, back
// to front, blended. Nothing here changes the world.
//
// Lifetime: create and destroy with the GL context current; init() before
// the first draw(). Main thread.
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "engine/World.h"
#include "frontend/RenderMath.h"

namespace frontend {

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles shaders, uploads meshes and makes a shadow map of
    // shadowSize x shadowSize texels; false with `error` when the GL context
    // cannot do it.
    bool init(std::string& error, int shadowSize = 2048);
    // Draws into the bound framebuffer, a drawable of width x height pixels.
    void draw(const engine::World& world, int width, int height);
    // Drawable pixels per CSS pixel, for the lines' least width (LineLook.h).
    void setPixelRatio(float ratio) { m_pixelRatio = ratio > 0 ? ratio : 1.0f; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
    };
    struct Item {
        Mat4 model;
        engine::Color color;
        engine::Mesh mesh;
        bool castShadows;
        float depth;  // distance from the eye, for sorting translucent items
    };
    struct Lighting {
        engine::Vec3 toLight;
        Mat4 lightViewProjection;
        bool shadows = false;
    };

    void collect(const engine::World& world, const engine::Vec3& eye);
    Lighting shadowPass();
    void drawItems(const Mat4& viewProjection, const engine::Vec3& eye, const Lighting& lighting);
    void drawLines(const engine::World& world, const Mat4& viewProjection, const engine::Camera& camera, int width,
                   int height);
    float m_pixelRatio = 1.0f;

    unsigned m_litProgram = 0, m_depthProgram = 0, m_flatProgram = 0;
    GpuMesh m_meshes[4];
    unsigned m_shadowFbo = 0, m_shadowTexture = 0;
    int m_shadowSize = 2048;
    unsigned m_lineVao = 0, m_lineVbo = 0;
    std::vector<Item> m_items;
    std::vector<float> m_lineVertices;
};

}  // namespace frontend
