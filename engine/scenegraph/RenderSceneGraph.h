#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/light/LightManager.h"
#include "engine/scenegraph/IRenderScene.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

struct RenderSceneData;

// The render scene a Window keeps: copies of the scene's visible nodes,
// meshes (as vertex buffers once uploaded), materials and lights, refreshed
// by Window::update. Used on the GUI thread.
class VELMARIS_ENGINE_API RenderSceneGraph : public IRenderScene {
public:
    RenderSceneGraph();
    ~RenderSceneGraph() override;

    unsigned int getMeshCount() const override;
    unsigned int getNodeCount() const override;

    boost::shared_ptr<light::LightManager> getLightManager() const { return lightManager; }

    // The copied scene; for the engine's own renderer and picking.
    RenderSceneData& getData() { return *data; }
    const RenderSceneData& getData() const { return *data; }

private:
    boost::shared_ptr<light::LightManager> lightManager;
    std::unique_ptr<RenderSceneData> data;
};

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
