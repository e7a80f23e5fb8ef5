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
// draw() submits what prepare() collected: every instance of the frame in
// one upload, the shadow map only when its light or casters changed (a
// frame in which only the aim line or the UI changed keeps it), the lines
// in one more upload.
//
// Lifetime: create and destroy with the GL context current; init() before
// the first draw(). Main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "engine/World.h"
#include "frontend/GlState.h"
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
    // Draws what prepare() collected into the default framebuffer; the
    // viewport, programs, vertex arrays and blend function through `gl`.
    void draw(GlState& gl);
    // What prepare() collected is on screen now: later frames whose poses
    // stay within kPoseTolerance of it sign alike (SteadyValues).
    void painted() { m_poses.painted(); }
    // World units (metres): a hundredth of a pixel at the game's views.
    static constexpr float kPoseTolerance = 1e-4f;
    // Drawable pixels per CSS pixel, for the lines' least width (LineLook.h).
    void setPixelRatio(float ratio) { m_pixelRatio = ratio > 0 ? ratio : 1.0f; }

private:
    static constexpr int kMeshes = 4;
    struct GpuMesh {
        unsigned vbo = 0, ebo = 0;
        // The shadow pass's: positions, and the model matrices of this
        // mesh's casters from the instance buffer at shadowOffset bytes.
        unsigned shadowVao = 0;
        size_t shadowOffset = SIZE_MAX;
        int indexCount = 0;
    };
    // The n-th run of a frame's lit draws: its vertex array reads the mesh
    // and the instance buffer from the run's first instance on. A scene's
    // runs start at the same instances frame after frame, so no attribute
    // pointer is set in a frame unless the scene's make-up changed.
    struct RunArray {
        unsigned vao = 0;
        int mesh = -1;            // the mesh the vertex array reads
        size_t first = SIZE_MAX;  // the instance it starts at
    };
    // One mesh's shadow casters in the shadow block of the instance buffer.
    struct ShadowRun {
        size_t first = 0, count = 0;
    };
    // A line ribbon's vertices in the frame's line buffer.
    struct Ribbon {
        size_t first = 0, count = 0;
    };
    // The lit program's per-frame uniforms as last sent.
    struct LitValues {
        float viewProjection[16], lightViewProjection[16], eye[3];
        int shadows;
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

    // The light's direction and the shadow map's box around the items.
    Lighting light() const;
    // Fills m_instances: the lit instances in drawing order, then (when the
    // shadow map must be drawn again: true) the casters' model matrices.
    bool fillInstances(const Lighting& lighting);
    void shadowPass(const Lighting& lighting);
    void drawItems(const Lighting& lighting);
    void drawLines();
    // Binds the vertex array of the n-th run, pointed at its mesh and first instance.
    void bindRun(size_t run, int mesh, size_t first);
    void polygonOffset(float factor, float units);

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
    size_t m_opaque = 0;          // m_ordered's opaque items come first
    std::vector<float> m_instances;  // the frame's instance buffer, reused every frame
    ShadowRun m_shadowRuns[kMeshes];
    std::vector<RunArray> m_runs;
    float m_pixelRatio = 1.0f;
    // What the shadow map holds: the signature of its light and casters.
    bool m_shadowMapValid = false;
    uint64_t m_shadowMapSignature = 0;
    LitValues m_litValues{};
    bool m_litSent = false;
    // GL state only this renderer sets, as it last set it (a browser's GL
    // call costs as much as a change would): nothing is sent twice.
    bool m_stateSet = false;
    float m_clearColor[4] = {}, m_polygonOffset[2] = {};
    float m_depthLightViewProjection[16] = {};
    bool m_depthSent = false;
    GlState* m_gl = nullptr;  // draw()'s

    unsigned m_litProgram = 0, m_depthProgram = 0, m_flatProgram = 0;
    GpuMesh m_meshes[kMeshes];
    unsigned m_instanceBuffer = 0;
    unsigned m_shadowFbo = 0, m_shadowTexture = 0;
    int m_shadowSize = 2048;
    unsigned m_lineVao = 0, m_lineVbo = 0;
    std::vector<Item> m_items;
    std::vector<float> m_lineVertices;
    std::vector<Ribbon> m_ribbons;  // each line's outline, then its colour
    SteadyValues m_poses{kPoseTolerance};  // the items' model matrices and the lines' points
};

}  // namespace frontend
