#pragma once

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace renderer {

// Draws a render scene; counts what the last frame drew.
class VELMARIS_ENGINE_API IRenderer {
public:
    virtual ~IRenderer() = default;
    // Triangles and vertices sent to GL in the last frame (polygons counted
    // as the triangles of their fans).
    virtual unsigned int getTriangleCount() const = 0;
    virtual unsigned int getVertexCount() const = 0;
};

} // namespace renderer
} // namespace engine
} // namespace velmaris
