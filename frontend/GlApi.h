#pragma once
// OpenGL 3.3 core entry points. On Linux the GL library exports every core
// function directly, so the prototypes are enough (no loader needed).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
