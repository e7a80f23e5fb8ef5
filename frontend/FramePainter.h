#pragma once
// One frame's picture, painted the same way by the desktop window and the
// web page: the 3D scene (SceneRenderer), the UI (UIRenderer) and the shown
// ads (AdOverlay) over them, the last two through Dear ImGui's draw lists
// (drawn by ImGuiGl, which reads no GL state back).
//
// Drawing on demand: prepare() collects what the renderers will draw (each
// drawn object's model matrix, mesh and colour, the line renderers' points,
// width and colour, the camera's view, the UI's layout, texts, colours and
// pressed button, the ads on screen, the drawable's size) and folds it into
// one signature. A frame whose signature equals the last painted one would
// be the same picture, so needsPaint() is false and the caller presents
// nothing (the last picture stays on screen). Poses count as moved only
// beyond SceneRenderer::kPoseTolerance from where they were last painted
// (SteadyValues, Signature.h): a resting body's solver creep draws nothing.
// Anything a panel, a label or an overlay shows through the engine's data is
// covered without being named here; a running animation changes a transform
// or a colour, and so draws.
// The UI and the ads have a signature of their own: a painted frame whose
// UI signature is the last painted one's (a ball run under a still HUD)
// draws the UI kept from then, without building ImGui's frame again.
//
// The GL context is this painter's: the renderers set the state they need
// and read none back (a state query in a browser is a round trip to the GPU
// process that waits for what was drawn before). Between paints the scissor,
// depth and stencil tests, blending and face culling are off, depth writes
// on, the default framebuffer is bound, texture unit 0 is active and holds
// the UI's texture, unit 1 the shadow map, the blend equation is addition
// and the depth function "less". The viewport, the program, the vertex
// array and the blend function are what the last paint left: both
// renderers set them through one GlState (GlState.h), which sends only
// changes. State that only one renderer sets (the clear colour, the
// polygon offset, its programs' uniforms) it sends only when it changes.
//
// Lifetime: create and init() with the GL context and the ImGui context
// current. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/World.h"
#include "frontend/ImGuiGl.h"
#include "frontend/SceneRenderer.h"
#include "frontend/UIRenderer.h"

namespace frontend {

class AdOverlay;

// The drawable of one frame.
struct FrameView {
    int width = 0, height = 0;     // pixels
    float pixelsPerPoint = 1.0f;   // drawable pixels per ImGui point (window point or CSS pixel)
    const engine::GameObject* pressedButton = nullptr;  // drawn pressed
};

// Milliseconds a frame spent, for the frame statistics (FrameStats.h).
struct PaintTimings {
    double prepareMs = 0;  // collecting and signing what is drawn (every frame)
    double sceneMs = 0;    // submitting the 3D scene (painted frames only)
    double uiMs = 0;       // submitting the UI and the ads (painted frames only)
};

class FramePainter {
public:
    // Compiles, uploads and bakes the font; fails when the GL context cannot
    // draw.
    platform::Status init(int shadowSize, const std::string& fontPath, const std::vector<std::string>& texts);

    // Collects this frame after the world's frame ran; true when its picture
    // differs from the last one painted (or nothing was painted yet).
    bool prepare(const engine::World& world, const FrameView& view, const AdOverlay& ads);
    bool needsPaint() const { return !m_painted || m_signature != m_paintedSignature; }
    // The shown picture was lost (a window exposed again): paint the next frame.
    void invalidate() { m_painted = false; }
    // Paints what prepare() collected into the default framebuffer.
    // `platformNewFrame` (may be null) starts the platform backend's ImGui
    // frame (the SDL backend's), after the display size is set; only frames
    // whose UI changed build an ImGui frame.
    void paint(const AdOverlay& ads, void (*platformNewFrame)() = nullptr);

    // Drawable pixels per CSS pixel, for the least widths of lines (the page).
    void setPixelRatio(float ratio) { m_scene.setPixelRatio(ratio); }

    const PaintTimings& timings() const { return m_timings; }
    UIRenderer& ui() { return m_ui; }
    const UIRenderer& ui() const { return m_ui; }

private:
    SceneRenderer m_scene;
    UIRenderer m_ui;
    ImGuiGl m_uiGl;
    GlState m_gl;
    FrameView m_view;
    uint64_t m_signature = 0, m_paintedSignature = 0;
    uint64_t m_uiSignature = 0, m_recordedUiSignature = 0;
    bool m_painted = false;
    PaintTimings m_timings;
};

}  // namespace frontend
