#pragma once

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace renderer {

// Draws with the fixed pipeline, in the current coordinates, the quad from
// (left, bottom) to (right, top), counter-clockwise from its lower left
// corner, which takes the texture coordinates (s0, t0); the upper right
// corner takes (s1, t1).
VELMARIS_ENGINE_API void drawTexturedQuad(float left, float bottom, float right, float top, float s0, float t0,
                                          float s1, float t1);

// The quad over the whole viewport under identity matrices, with the whole
// texture upright.
VELMARIS_ENGINE_API void drawFullScreenQuad();

} // namespace renderer
} // namespace engine
} // namespace velmaris
