#include "frontend/FramePainter.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <chrono>

#include "frontend/AdOverlay.h"
#include "frontend/GlApi.h"

namespace frontend {

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool FramePainter::init(std::string& error, int shadowSize, const std::string& fontPath,
                        const std::vector<std::string>& texts) {
    if (!m_scene.init(error, shadowSize)) return false;
    m_ui.loadFont(fontPath, texts);
    return true;
}

bool FramePainter::prepare(const engine::World& world, const FrameView& view, const AdOverlay& ads) {
    const double start = nowMs();
    m_view = view;
    Signature signature;
    m_scene.prepare(world, view.width, view.height, signature);
    m_ui.prepare(world, view.width, view.height, view.pixelsPerPoint, view.pressedButton, signature);
    ads.sign(signature);
    m_signature = signature.value();
    m_timings = {nowMs() - start, 0, 0};
    return needsPaint();
}

void FramePainter::paint(const AdOverlay& ads, void (*platformNewFrame)()) {
    const int width = m_view.width, height = m_view.height;
    const float ppp = m_view.pixelsPerPoint > 0 ? m_view.pixelsPerPoint : 1.0f;
    const double start = nowMs();
    m_scene.draw();
    m_scene.painted();
    const double scene = nowMs();

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width) / ppp, static_cast<float>(height) / ppp);
    io.DisplayFramebufferScale = ImVec2(ppp, ppp);
    if (io.DeltaTime <= 0) io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    if (platformNewFrame) platformNewFrame();
    ImGui::NewFrame();
    m_ui.draw();
    ads.draw(m_ui.font(), width, height, ppp);
    ImGui::Render();
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    m_timings.sceneMs = scene - start;
    m_timings.uiMs = nowMs() - scene;
    m_paintedSignature = m_signature;
    m_painted = true;
}

}  // namespace frontend
