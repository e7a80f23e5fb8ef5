#pragma once
// One frame's picture, painted the same way by the desktop window and the
// web page: the 3D scene (SceneRenderer), the UI (UIRenderer) and the shown
// ads (AdOverlay) over them, through Dear ImGui's OpenGL 3 backend.
//
// Drawing on demand: prepare() collects what the renderers will draw (each
// drawn object's model matrix, mesh and colour, the line renderers' points,
// width and colour, the camera's view, the UI's layout, texts, colours and
// pressed button, the ads on screen, the drawable's size) and folds it into
// one signature. A frame whose signature equals the last painted one would
// be the same picture, so needsPaint() is false and the caller presents
// nothing (the last picture stays on screen). Poses count as moved only
// beyond SceneRenderer::kPoseTolerance from where they were last painted
// (SteadyValues, Signature.h): a resting body's solver creep draws nothing. Anything a panel, a label or
// an overlay shows through the engine's data is covered without being named
// here; a running animation changes a transform or a colour, and so draws.
//
// Lifetime: create and init() with the GL context and the ImGui context
// current (the ImGui OpenGL backend started). Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/World.h"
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
    // Compiles, uploads and bakes the font; false with `error` when the GL
    // context cannot draw.
    bool init(std::string& error, int shadowSize, const std::string& fontPath, const std::vector<std::string>& texts);

    // Collects this frame after the world's frame ran; true when its picture
    // differs from the last one painted (or nothing was painted yet).
    bool prepare(const engine::World& world, const FrameView& view, const AdOverlay& ads);
    bool needsPaint() const { return !m_painted || m_signature != m_paintedSignature; }
    // The shown picture was lost (a window exposed again): paint the next frame.
    void invalidate() { m_painted = false; }
    // Paints what prepare() collected into the default framebuffer.
    // `platformNewFrame` (may be null) starts the platform backend's ImGui
    // frame (the SDL backend's), after the display size is set.
    void paint(const AdOverlay& ads, void (*platformNewFrame)() = nullptr);

    // Drawable pixels per CSS pixel, for the least widths of lines (the page).
    void setPixelRatio(float ratio) { m_scene.setPixelRatio(ratio); }

    const PaintTimings& timings() const { return m_timings; }
    UIRenderer& ui() { return m_ui; }
    const UIRenderer& ui() const { return m_ui; }

private:
    SceneRenderer m_scene;
    UIRenderer m_ui;
    FrameView m_view;
    uint64_t m_signature = 0, m_paintedSignature = 0;
    bool m_painted = false;
    PaintTimings m_timings;
};

}  // namespace frontend
