#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/light/RenderLight.h"

namespace velmaris {
namespace engine {
namespace light {

// One RenderLight per light of the scene, in scene order (GUI thread).
class VELMARIS_ENGINE_API LightManager {
public:
    unsigned int getLightCount() const { return static_cast<unsigned int>(lights.size()); }
    // Empty pointer for an index out of range.
    boost::shared_ptr<RenderLight> getLightAt(unsigned int index) const;
    // The light of that id, made when missing.
    boost::shared_ptr<RenderLight> getOrCreate(const std::string& lightID);
    // Keeps only the lights whose ids are listed, in that order.
    void retain(const std::vector<std::string>& lightIDs);

private:
    std::vector<boost::shared_ptr<RenderLight>> lights;
};

} // namespace light
} // namespace engine
} // namespace velmaris
