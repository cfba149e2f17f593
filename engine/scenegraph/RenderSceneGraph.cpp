/*
 * Creates the light manager and an empty scene copy together, and answers the counts from that
 * copy.
 */
#include "engine/scenegraph/RenderSceneGraph.h"

#include "engine/scenegraph/detail/RenderSceneData.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

RenderSceneGraph::RenderSceneGraph() : lightManager(new light::LightManager), data(new RenderSceneData) {}

// Defined here because unique_ptr needs the complete RenderSceneData to delete it.
RenderSceneGraph::~RenderSceneGraph() = default;

unsigned int RenderSceneGraph::getMeshCount() const
{
    return static_cast<unsigned int>(data->meshes.size());
}

unsigned int RenderSceneGraph::getNodeCount() const
{
    return static_cast<unsigned int>(data->nodes.size());
}

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
