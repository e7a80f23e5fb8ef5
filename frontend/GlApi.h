#pragma once
// OpenGL entry points. Desktop: OpenGL 3.3 core; on Linux the GL library
// exports every core function directly, so the prototypes are enough (no
// loader needed). Browser: WebGL 2, which is OpenGL ES 3.0.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
