#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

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

    // Adds the other manager's layers and returns how their identifiers
    // change: other's identifier -> identifier here, only where they differ.
    // The six default layers always map onto this manager's own; another
    // repeated name maps onto the layer here when useExisting is set, else a
    // layer named name + "__renamed__" (repeated until free) is added.
    std::map<int, int> mergeLayers(boost::shared_ptr<LayerManager> other, bool useExisting);

protected:
    core::logger::Logger logger;
    std::map<std::string, int> layers;
    int nextID;
};

} // namespace scene
} // namespace velmaris
