/*
 * Collects a frame in prepare() and submits it in paint(), the scene first and the UI with the ads
 * over it. The two share m_view and the signatures, so paint() must follow the prepare() of the
 * same frame, with the ads unchanged in between. init() has to succeed before either.
 */
#include "frontend/FramePainter.h"

#include <imgui.h>

#include "frontend/AdOverlay.h"
#include "frontend/GlApi.h"
#include "platform/Clock.h"

namespace frontend {

namespace {

double nowMs() { return platform::steadySeconds() * 1000.0; }

}  // namespace

platform::Status FramePainter::init(int shadowSize, const std::string& fontPath, const std::vector<std::string>& texts) {
    if (platform::Status ready = m_scene.init(shadowSize); !ready) return ready;
    if (platform::Status ready = m_uiGl.init(); !ready) return ready;
    m_ui.loadFont(fontPath, texts);
    return {};
}

bool FramePainter::prepare(const engine::World& world, const FrameView& view, const AdOverlay& ads) {
    const double start = nowMs();
    m_view = view;
    Signature signature;
    m_scene.prepare(world, view.width, view.height, signature);
    Signature ui;
    // Width takes the upper 32 bits and height the lower; the unsigned cast keeps sign extension
    // out of the width's half.
    ui.add(static_cast<uint64_t>(view.width) << 32 | static_cast<uint32_t>(view.height));
    m_ui.prepare(world, view.width, view.height, view.pixelsPerPoint, view.pressedButton, ui);
    ads.sign(ui);
    m_uiSignature = ui.value();
    // Folded into the whole, so a change in the UI alone also calls for a paint.
    signature.add(m_uiSignature);
    m_signature = signature.value();
    // Zeroes the paint times, so a skipped frame does not carry over the last painted one's.
    m_timings = {nowMs() - start, 0, 0};
    return needsPaint();
}

void FramePainter::paint(const AdOverlay& ads, void (*platformNewFrame)()) {
    const int width = m_view.width, height = m_view.height;
    const float ppp = m_view.pixelsPerPoint > 0 ? m_view.pixelsPerPoint : 1.0f;
    const double start = nowMs();
    m_scene.draw(m_gl);
    m_scene.painted();
    const double scene = nowMs();

    // The rebuilt atlas has to reach the GPU before the UI that samples it is drawn.
    if (m_ui.takeAtlasBuilt()) m_uiGl.uploadFont();
    if (!m_uiGl.recorded() || m_uiSignature != m_recordedUiSignature) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(width) / ppp, static_cast<float>(height) / ppp);
        io.DisplayFramebufferScale = ImVec2(ppp, ppp);
        // ImGui expects a positive time step, and no backend may have set one yet.
        if (io.DeltaTime <= 0) io.DeltaTime = 1.0f / 60.0f;
        if (platformNewFrame) platformNewFrame();
        ImGui::NewFrame();
        m_ui.draw();
        ads.draw(m_ui.font(), width, height, ppp);
        ImGui::Render();
        m_uiGl.record(*ImGui::GetDrawData(), m_gl);
        m_recordedUiSignature = m_uiSignature;
    }
    m_uiGl.draw(m_gl);

    m_timings.sceneMs = scene - start;
    m_timings.uiMs = nowMs() - scene;
    m_paintedSignature = m_signature;
    m_painted = true;
}

}  // namespace frontend
