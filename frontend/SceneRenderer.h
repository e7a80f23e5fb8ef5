#pragma once
// Draws the world's 3D content with OpenGL 3.3 core: every active object's
// enabled MeshRenderer (unit mesh scaled by its transform, its own material
// colour; neighbours in scene order with the same mesh are one instanced
// draw call, in the shadow pass every mesh is one) lit by one directional
// light with soft shadows (a 5 x 5 filtered shadow map) and a sky/ground
// ambient, then every enabled LineRenderer as a
// ribbon of its width that faces the camera. The view is the world's main
// camera; without one, only the clear colour is drawn.
//
// Translucent colours (alpha below 1) are drawn after the opaque ones, back
// to front, blended. Nothing here changes the world.
//
// prepare() collects what a frame draws and signs it (FramePainter.h);
// draw() submits what prepare() collected.
//
// Lifetime: create and destroy with the GL context current; init() before
// the first draw(). Main thread.
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "engine/World.h"
#include "frontend/RenderMath.h"
#include "frontend/Signature.h"
#include "platform/Result.h"

namespace frontend {

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles shaders, uploads meshes and makes a shadow map of
    // shadowSize x shadowSize texels; fails (with the GL's log) when the GL
    // context cannot do it.
    platform::Status init(int shadowSize = 2048);
    // Collects the world's drawn objects, lines and camera for a drawable of
    // width x height pixels into `signature`. What it keeps is valid until the
    // world changes (the next frame).
    void prepare(const engine::World& world, int width, int height, Signature& signature);
    // Draws what prepare() collected into the default framebuffer.
    void draw();
    // What prepare() collected is on screen now: later frames whose poses
    // stay within kPoseTolerance of it sign alike (SteadyValues).
    void painted() { m_poses.painted(); }
    // World units (metres): a hundredth of a pixel at the game's views.
    static constexpr float kPoseTolerance = 1e-4f;
    // Drawable pixels per CSS pixel, for the lines' least width (LineLook.h).
    void setPixelRatio(float ratio) { m_pixelRatio = ratio > 0 ? ratio : 1.0f; }

private:
    struct GpuMesh {
        unsigned vbo = 0, ebo = 0;
        // The shadow pass's: positions, and the model matrices of this
        // mesh's instances from shadowInstances at offset 0.
        unsigned shadowVao = 0, shadowInstances = 0;
        int indexCount = 0;
    };
    // The n-th run of a frame's lit draws: its vertex array reads the mesh
    // and the run's own instance buffer from offset 0, so a frame only
    // uploads the run's instances (no attribute pointers are set per frame).
    struct RunBuffers {
        unsigned vao = 0, instances = 0;
        int mesh = -1;  // the mesh the vertex array reads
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

    Lighting shadowPass();
    void drawItems(const Lighting& lighting);
    void drawLines();
    const RunBuffers& runBuffers(size_t run, int mesh);

    // Uniform locations, looked up once.
    struct LitUniforms {
        int viewProjection, lightViewProjection, toLight, eye, shadows, shadowTexel, shadowMap;
    } m_lit{};
    struct DepthUniforms {
        int lightViewProjection;
    } m_depth{};
    struct FlatUniforms {
        int viewProjection, color;
    } m_flat{};

    // The prepared frame.
    int m_width = 0, m_height = 0;
    engine::Color m_background{};
    bool m_hasCamera = false;
    engine::Vec3 m_eye{}, m_cameraRight{}, m_cameraUp{}, m_cameraForward{};
    float m_fovY = 0;
    Mat4 m_viewProjection;
    std::vector<const engine::LineRenderer*> m_lines;
    std::vector<const Item*> m_translucent, m_ordered;
    std::vector<float> m_instances, m_shadowModels;  // per-instance attributes, reused every frame
    std::vector<RunBuffers> m_runs;
    float m_pixelRatio = 1.0f;

    unsigned m_litProgram = 0, m_depthProgram = 0, m_flatProgram = 0;
    GpuMesh m_meshes[4];
    unsigned m_shadowFbo = 0, m_shadowTexture = 0;
    int m_shadowSize = 2048;
    unsigned m_lineVao = 0, m_lineVbo = 0;
    std::vector<Item> m_items;
    std::vector<float> m_lineVertices;
    SteadyValues m_poses{kPoseTolerance};  // the items' model matrices and the lines' points
};

}  // namespace frontend
