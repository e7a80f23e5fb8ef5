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
// here, and unknown at first (the first call always goes to GL). The
// renderers' set-up code, which runs before the first paint, is the only
// code that sets these outside this object. One per GL context; main thread.
#include <array>

#include "frontend/GlApi.h"

namespace frontend {

class GlState {
public:
    void viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
        if (set(m_viewport, {x, y, width, height})) glViewport(x, y, width, height);
    }
    void useProgram(GLuint program) {
        if (set(m_program, {program})) glUseProgram(program);
    }
    void bindVertexArray(GLuint vertexArray) {
        if (set(m_vertexArray, {vertexArray})) glBindVertexArray(vertexArray);
    }
    void blendFuncSeparate(GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha, GLenum destinationAlpha) {
        if (set(m_blend, {sourceRgb, destinationRgb, sourceAlpha, destinationAlpha}))
            glBlendFuncSeparate(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
    }

private:
    template <typename T, size_t N>
    struct Known {
        std::array<T, N> value{};
        bool known = false;
    };
    // True (and `wanted` kept) when `wanted` is not what is known to be set.
    template <typename T, size_t N>
    static bool set(Known<T, N>& state, const std::array<T, N>& wanted) {
        if (state.known && state.value == wanted) return false;
        state.value = wanted;
        state.known = true;
        return true;
    }

    Known<GLint, 4> m_viewport;
    Known<GLuint, 1> m_program, m_vertexArray;
    Known<GLenum, 4> m_blend;
};

}  // namespace frontend
