/*
 * Turns ImGui's draw data into GL calls in two steps, so that one recording can be drawn many
 * times. init() must come first, and uploadFont() before ImGui builds the frame to record, since
 * its commands carry the font texture's id. record() joins all draw lists into one vertex and one
 * index array, uploads both, and reduces each visible command to byte offsets, a scissor rectangle
 * and a texture. draw() replays these, and members remembering what the program, vertex array and
 * texture unit already hold let it skip calls.
 */
#include "frontend/ImGuiGl.h"

#include <algorithm>
#include <cstdint>

#include "frontend/GlApi.h"
#include "frontend/GlProgram.h"

namespace frontend {

namespace {

// The shaders of ImGui's own OpenGL 3 backend, so that the UI's pixels stay
// what they were: one text for both GLs under each one's version line and
// precisions (the attribute locations are bound before linking; the one
// output is at location 0 on both).
#ifdef __EMSCRIPTEN__
const char* kVertexHead = "#version 300 es\nprecision highp float;\n";
const char* kFragmentHead = "#version 300 es\nprecision mediump float;\n";
#else
const char* kVertexHead = "#version 330 core\n";
const char* kFragmentHead = "#version 330 core\n";
#endif
const char* kVertex =
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\n"
    "in vec2 UV;\n"
    "in vec4 Color;\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main()\n"
    "{\n"
    "    Frag_UV = UV;\n"
    "    Frag_Color = Color;\n"
    "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
    "}\n";
const char* kFragment =
    "uniform sampler2D Texture;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main()\n"
    "{\n"
    "    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);\n"
    "}\n";

// init() binds the shader's input names to these locations and draw() points the same numbers at
// the vertex fields, so the two agree without asking the program.
constexpr unsigned kPosition = 0, kUv = 1, kColor = 2;

}  // namespace

// A member still 0 was never created, so an object on which neither init() nor uploadFont() ran
// makes no GL call here.
ImGuiGl::~ImGuiGl() {
    if (m_fontTexture) glDeleteTextures(1, &m_fontTexture);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_ebo) glDeleteBuffers(1, &m_ebo);
    if (m_program) glDeleteProgram(m_program);
}

platform::Status ImGuiGl::init() {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "dominoes_gl";
    // A command's VtxOffset moves the vertex attributes (draw()), on every GL.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

    // GLSL wants the version line before any other code, so the head always comes first in the
    // joined text.
    const platform::Result<unsigned> linked = linkProgram(std::string(kVertexHead) + kVertex,
                                                          std::string(kFragmentHead) + kFragment,
                                                          {{kPosition, "Position"}, {kUv, "UV"}, {kColor, "Color"}});
    if (!linked) return platform::fail("UI " + linked.error());
    m_program = *linked;
    m_projectionLocation = glGetUniformLocation(m_program, "ProjMtx");
    glUseProgram(m_program);
    // A uniform is set on the current program and stays stored in it, so draw() never has to name
    // the texture unit again.
    glUniform1i(glGetUniformLocation(m_program, "Texture"), 0);
    glUseProgram(0);

    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ebo);
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    // The element buffer binding and the enabled attributes belong to the vertex array, so binding
    // that alone brings them back in draw(). The attribute pointers are left out here because they
    // depend on a command's vertex offset; m_pointed starts at SIZE_MAX so that the first command
    // sets them.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
    for (unsigned a : {kPosition, kUv, kColor}) glEnableVertexAttribArray(a);
    glBindVertexArray(0);
    // Nothing else sets the blend equation, nor another texture unit than 0.
    glBlendEquation(GL_FUNC_ADD);
    return {};
}

// Commands recorded earlier hold the deleted texture's id, so clearing m_recorded makes draw() do
// nothing until the next record().
void ImGuiGl::uploadFont() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (m_fontTexture) glDeleteTextures(1, &m_fontTexture);
    glGenTextures(1, &m_fontTexture);
    glBindTexture(GL_TEXTURE_2D, m_fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifndef __EMSCRIPTEN__
    // Zero means that rows are packed at the width given to glTexImage2D, so a row length set
    // elsewhere cannot skew the atlas.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
#endif
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // This bind bypassed draw()'s check, so the remembered texture must follow it; otherwise
    // draw() could skip a bind that is needed.
    m_boundTexture = m_fontTexture;
    m_textureKnown = true;
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_fontTexture)));
    m_recorded = false;
}

// Indices stay relative to their own list, and each command's vertex offset makes up for the
// joining. If the first list has 100 vertices of 20 bytes, a command of the second with VtxOffset
// 0 gets the vertex offset 2000.
void ImGuiGl::record(const ImDrawData& data, GlState& gl) {
    m_commands.clear();
    m_vertices.clear();
    m_indices.clear();
    m_framebufferWidth = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    m_framebufferHeight = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    // Set before the size check, so an empty drawable counts as recorded too; draw() repeats the
    // check and draws nothing.
    m_recorded = true;
    m_projectionSent = false;
    if (m_framebufferWidth <= 0 || m_framebufferHeight <= 0) return;

    // ImGui's space runs from DisplayPos (top left) to DisplayPos + DisplaySize.
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column by column, as GL reads it. For a display of 800 x 600 at (0, 0), the bottom right
    // corner (800, 600) gives x = 2 - 1 = 1 and y = -2 + 1 = -1, so y is flipped to GL's upward
    // axis.
    const float projection[16] = {2.0f / (r - l),    0.0f,  0.0f, 0.0f, 0.0f, 2.0f / (t - b),    0.0f, 0.0f,
                                  0.0f,              0.0f, -1.0f, 0.0f, (r + l) / (l - r), (t + b) / (b - t),
                                  0.0f,              1.0f};
    std::copy(projection, projection + 16, m_projection);

    const ImVec2 clipOffset = data.DisplayPos, clipScale = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        const size_t firstVertex = m_vertices.size(), firstIndex = m_indices.size();
        m_vertices.insert(m_vertices.end(), list.VtxBuffer.Data, list.VtxBuffer.Data + list.VtxBuffer.Size);
        m_indices.insert(m_indices.end(), list.IdxBuffer.Data, list.IdxBuffer.Data + list.IdxBuffer.Size);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            // (This frontend adds no callbacks to its draw lists.)
            if (command.UserCallback != nullptr) continue;
            const ImVec2 lo((command.ClipRect.x - clipOffset.x) * clipScale.x,
                            (command.ClipRect.y - clipOffset.y) * clipScale.y);
            const ImVec2 hi((command.ClipRect.z - clipOffset.x) * clipScale.x,
                            (command.ClipRect.w - clipOffset.y) * clipScale.y);
            // An empty rectangle shows nothing, and glScissor raises an error for a negative width
            // or height.
            if (hi.x <= lo.x || hi.y <= lo.y) continue;
            // GL measures the scissor from the bottom, ImGui from the top: in a framebuffer 600
            // high, a clip from y = 100 to 250 becomes y = 350 with height 150.
            m_commands.push_back(
                {static_cast<unsigned>(reinterpret_cast<intptr_t>(command.GetTexID())),
                 {static_cast<int>(lo.x), static_cast<int>(static_cast<float>(m_framebufferHeight) - hi.y),
                  static_cast<int>(hi.x - lo.x), static_cast<int>(hi.y - lo.y)},
                 command.ElemCount,
                 (firstIndex + command.IdxOffset) * sizeof(ImDrawIdx),
                 (firstVertex + command.VtxOffset) * sizeof(ImDrawVert)});
        }
    }
    // New data under the same buffer name leaves the vertex array's pointers valid, so m_pointed
    // is not reset.
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(ImDrawVert)),
                 m_vertices.data(), GL_STREAM_DRAW);
    // The index buffer is bound through this renderer's own vertex array,
    // never into whichever one is bound now.
    gl.bindVertexArray(m_vao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indices.size() * sizeof(ImDrawIdx)),
                 m_indices.data(), GL_STREAM_DRAW);
}

void ImGuiGl::draw(GlState& gl) {
    if (!m_recorded || m_framebufferWidth <= 0 || m_framebufferHeight <= 0) return;
    // (Depth and stencil tests and face culling are off: FramePainter.h.)
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5
    // = 0.75.
    gl.blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    gl.viewport(0, 0, m_framebufferWidth, m_framebufferHeight);
    gl.useProgram(m_program);
    // The program keeps the projection and the vertex array its pointers:
    // a kept UI drawn again sends neither (unless its commands start at
    // several vertex offsets).
    if (!m_projectionSent) {
        // This writes to the current program, so it has to come after useProgram().
        glUniformMatrix4fv(m_projectionLocation, 1, GL_FALSE, m_projection);
        m_projectionSent = true;
    }
    gl.bindVertexArray(m_vao);
    constexpr GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (const Command& c : m_commands) {
        // WebGL 2 itself has no draw call that takes a base vertex; moving the three pointers has
        // the same effect. Commands that share an offset share one set-up.
        if (c.vertexOffset != m_pointed) {
            const auto at = [&](size_t field) { return reinterpret_cast<void*>(c.vertexOffset + field); };
            // glVertexAttribPointer stores whichever array buffer is bound at the call, so this
            // bind must come before it.
            glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
            glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(IM_OFFSETOF(ImDrawVert, pos)));
            glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(IM_OFFSETOF(ImDrawVert, uv)));
            // Normalised: a colour byte of 255 reaches the shader as 1.0.
            glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                                  at(IM_OFFSETOF(ImDrawVert, col)));
            m_pointed = c.vertexOffset;
        }
        glScissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
        // (Unit 0 is this renderer's alone: what it bound stays bound.)
        if (!m_textureKnown || c.texture != m_boundTexture) {
            glBindTexture(GL_TEXTURE_2D, c.texture);
            m_boundTexture = c.texture;
            m_textureKnown = true;
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.count), indexType, reinterpret_cast<void*>(c.indexOffset));
    }
    // The scissor test also clips glClear, so left on it would limit a later clear to the last
    // command's rectangle.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

}  // namespace frontend
