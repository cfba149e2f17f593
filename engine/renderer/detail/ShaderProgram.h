#pragma once

#include "engine/detail/GL.h"

namespace velmaris {
namespace engine {
namespace renderer {

// Compiles and links a program with the renderer's fixed attribute slots
// (0 aPosition, 1 aNormal, 2 aTexcoord); 0, with a line in "Engine.log",
// when it fails. Needs a current GL context.
GLuint linkProgram(const char* vertex, const char* fragment);

} // namespace renderer
} // namespace engine
} // namespace velmaris
