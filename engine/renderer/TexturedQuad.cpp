/*
 * Sends quads through immediate mode, relying on whatever texture, colour and matrices the caller
 * has set.
 */
#include "engine/renderer/TexturedQuad.h"

#include "engine/detail/GL.h"

namespace velmaris {
namespace engine {
namespace renderer {

void drawTexturedQuad(float left, float bottom, float right, float top, float s0, float t0, float s1, float t1)
{
    glBegin(GL_QUADS);
    // glVertex2f latches the current texture coordinate, so each glTexCoord2f must precede its
    // vertex.
    glTexCoord2f(s0, t0);
    glVertex2f(left, bottom);
    glTexCoord2f(s1, t0);
    glVertex2f(right, bottom);
    glTexCoord2f(s1, t1);
    glVertex2f(right, top);
    glTexCoord2f(s0, t1);
    glVertex2f(left, top);
    glEnd();
}

void drawFullScreenQuad()
{
    // Identity matrices leave -1 to 1 as clip space.
    drawTexturedQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
