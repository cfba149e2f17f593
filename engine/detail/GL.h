#pragma once

// Plain OpenGL with the entry points of later versions declared; the engine
// uses a compatibility profile so it runs on Mesa's software renderer.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
