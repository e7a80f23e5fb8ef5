#pragma once
// Draws Dear ImGui's draw data (the UI and the ads) with OpenGL 3.3 core /
// WebGL 2, in place of ImGui's OpenGL 3 backend, for a context that this
// frontend owns: it sets the state it needs and reads none back. ImGui's
// backend asks GL for about twenty values every frame to restore them
// afterwards; in a browser most of those are synchronous round trips to the
// GPU process, and the first one waits for the whole 3D scene to be drawn.
// The pictures are the same: the same shaders, blending, projection,
// scissor rectangles and font texture as that backend.
//
// record() uploads one frame's draw data into GL buffers and keeps its draw
// commands; draw() issues the kept commands, so a frame whose UI did not
// change draws the last one's without ImGui building it again.
//
// Expects the depth and stencil tests and face culling off, and leaves
// them so (FramePainter.h); leaves blending and the scissor test off, the
// viewport the whole drawable. Sets the viewport, the program, the vertex
// array and the blend function through the frame's GlState; the array
// buffer binding is changed. Its textures are on unit 0, which no other
// renderer binds: the texture it bound last stays bound.
//
// Lifetime: init() with the GL context and the ImGui context current;
// destroy with the GL context current. Main thread.
#include <string>
#include <vector>

#include <imgui.h>

#include "frontend/GlState.h"
#include "platform/Result.h"

namespace frontend {

class ImGuiGl {
public:
    ImGuiGl() = default;
    ~ImGuiGl();
    ImGuiGl(const ImGuiGl&) = delete;
    ImGuiGl& operator=(const ImGuiGl&) = delete;

    // Compiles the program and makes the buffers; false with `error` when
    // the context cannot.
    platform::Status init();
    // (Re)creates the font texture from ImGui's atlas (after it was built);
    // what was recorded before is dropped, since it names the old texture.
    void uploadFont();
    // Uploads `data` and keeps its commands for draw().
    void record(const ImDrawData& data, GlState& gl);
    bool recorded() const { return m_recorded; }
    // Draws the recorded commands into the bound framebuffer.
    void draw(GlState& gl);

private:
    struct Command {
        unsigned texture;
        int scissor[4];
        unsigned count;
        size_t indexOffset;   // bytes into the index buffer
        size_t vertexOffset;  // bytes into the vertex buffer
    };

    unsigned m_program = 0, m_vao = 0, m_vbo = 0, m_ebo = 0, m_fontTexture = 0;
    unsigned m_boundTexture = 0;  // on unit 0, once m_textureKnown
    bool m_textureKnown = false;
    bool m_projectionSent = false;   // the recorded projection is in the program
    size_t m_pointed = SIZE_MAX;     // the vertex offset the vertex array's pointers are at
    int m_projectionLocation = -1;
    // The recorded frame (members reused from frame to frame).
    bool m_recorded = false;
    int m_framebufferWidth = 0, m_framebufferHeight = 0;
    float m_projection[16] = {};
    std::vector<Command> m_commands;
    std::vector<ImDrawVert> m_vertices;
    std::vector<ImDrawIdx> m_indices;
};

}  // namespace frontend
