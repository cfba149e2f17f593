#pragma once

#include "engine/Export.h"
#include "engine/renderer/IRenderer.h"

namespace velmaris {
namespace engine {
namespace renderer {

// The engine's GL renderer; Window drives it.
class VELMARIS_ENGINE_API Renderer : public IRenderer {
public:
    unsigned int getTriangleCount() const override { return triangles; }
    unsigned int getVertexCount() const override { return vertices; }

    void setCounts(unsigned int triangleCount, unsigned int vertexCount)
    {
        triangles = triangleCount;
        vertices = vertexCount;
    }

private:
    unsigned int triangles = 0;
    unsigned int vertices = 0;
};

} // namespace renderer
} // namespace engine
} // namespace velmaris
