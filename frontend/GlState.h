#pragma once
// The part of the GL state that the frame's renderers share (the viewport,
// the program, the vertex array, the blend function), as they last set it
// through this object, so that a call that would set what is already set is
// not made. In a browser every WebGL call goes through the page's bindings,
// their checks and the command buffer to the GPU process: a few
// microseconds each, several times that on a slow phone. (A frame of a
// ball's run makes 34 calls; each renderer setting and unsetting its own
// state made 42.)
//
// Nothing is read back from GL: the state is known only once it was set
// here, and unknown at first (the first call always goes to GL). Whoever
// sets one of these outside this object (set-up code, another renderer)
// calls forget() before the next paint. One per GL context; main thread.
#include "frontend/GlApi.h"

namespace frontend {

class GlState {
public:
    void viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
        if (m_viewportKnown && x == m_viewport[0] && y == m_viewport[1] && width == m_viewport[2] &&
            height == m_viewport[3])
            return;
        glViewport(x, y, width, height);
        m_viewport[0] = x, m_viewport[1] = y, m_viewport[2] = width, m_viewport[3] = height;
        m_viewportKnown = true;
    }

    void useProgram(GLuint program) {
        if (m_programKnown && program == m_program) return;
        glUseProgram(program);
        m_program = program;
        m_programKnown = true;
    }

    void bindVertexArray(GLuint vertexArray) {
        if (m_vertexArrayKnown && vertexArray == m_vertexArray) return;
        glBindVertexArray(vertexArray);
        m_vertexArray = vertexArray;
        m_vertexArrayKnown = true;
    }

    void blendFuncSeparate(GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha, GLenum destinationAlpha) {
        const GLenum wanted[4] = {sourceRgb, destinationRgb, sourceAlpha, destinationAlpha};
        if (m_blendKnown && wanted[0] == m_blend[0] && wanted[1] == m_blend[1] && wanted[2] == m_blend[2] &&
            wanted[3] == m_blend[3])
            return;
        glBlendFuncSeparate(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
        for (int i = 0; i < 4; ++i) m_blend[i] = wanted[i];
        m_blendKnown = true;
    }

    // Whatever was set outside this object: every value unknown again.
    void forget() { *this = GlState{}; }

private:
    GLint m_viewport[4] = {0, 0, 0, 0};
    GLuint m_program = 0, m_vertexArray = 0;
    GLenum m_blend[4] = {0, 0, 0, 0};
    bool m_viewportKnown = false, m_programKnown = false, m_vertexArrayKnown = false, m_blendKnown = false;
};

}  // namespace frontend
