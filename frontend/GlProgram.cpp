/*
 * Compiles a vertex and a fragment shader and links them into a program, handing back its GL name
 * or a failure with the driver's log, and deleting the GL objects it made on each failing path.
 */
#include "frontend/GlProgram.h"

#include "frontend/GlApi.h"

namespace frontend {

namespace {

platform::Result<unsigned> compile(GLenum kind, const std::string& text) {
    const GLuint shader = glCreateShader(kind);
    const char* code = text.c_str();
    glShaderSource(shader, 1, &code, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, so the message is a valid string even if the driver writes nothing; longer
        // logs are cut to fit.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        return platform::fail(std::string("shader: ") + log);
    }
    return shader;
}

}  // namespace

platform::Result<unsigned> linkProgram(const std::string& vertex, const std::string& fragment,
                                       std::initializer_list<std::pair<unsigned, const char*>> attributes) {
    const platform::Result<unsigned> vs = compile(GL_VERTEX_SHADER, vertex);
    if (!vs) return vs;
    const platform::Result<unsigned> fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        glDeleteShader(*vs);
        return fs;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    // Locations take effect only at the next link, so they must be bound before it.
    for (const auto& [location, name] : attributes) glBindAttribLocation(program, location, name);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion, so both live on until the program goes.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        return platform::fail(std::string("program: ") + log);
    }
    return program;
}

}  // namespace frontend
