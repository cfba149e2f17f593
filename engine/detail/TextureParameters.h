#pragma once

#include "engine/detail/GL.h"

namespace velmaris {
namespace engine {

// Linear filtering without mipmaps, and `wrap` on both axes, for the texture
// bound to GL_TEXTURE_2D.
inline void setLinearTextureParameters(GLint wrap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

} // namespace engine
} // namespace velmaris
