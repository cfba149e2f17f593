#pragma once

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

// The engine's copy of what it draws of a scene.
class VELMARIS_ENGINE_API IRenderScene {
public:
    virtual ~IRenderScene() = default;
    // Meshes, nodes and lights held.
    virtual unsigned int getMeshCount() const = 0;
    virtual unsigned int getNodeCount() const = 0;
};

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
