#pragma once

#include <map>
#include <string>

#include "core/logger/Logger.h"
#include "scene/Export.h"

namespace velmaris {
namespace scene {

// Named layers with identifiers handed out 0, 1, 2, ... in order of first
// use and never reused. The constructor adds "hidden" (0), "visible",
// "selected", "cast_shadow", "transparent" and "post_render" (5).
class VELMARIS_SCENE_API LayerManager {
public:
    LayerManager();
    virtual ~LayerManager() = default;

    // The identifier of the layer, adding it when new.
    int addLayer(const std::string& name);
    // Same as addLayer: a new name is added.
    int getLayerID(const std::string& name);
    // Empty when no layer has the identifier.
    std::string getLayerName(int id) const;

protected:
    core::logger::Logger logger;
    std::map<std::string, int> layers;
    int nextID;
};

} // namespace scene
} // namespace velmaris
