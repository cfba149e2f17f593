/*
 * Holds the lights in an ordered vector, finds them by a linear search on id and rebuilds the
 * order on request.
 */
#include "engine/light/LightManager.h"

#include <algorithm>

namespace velmaris {
namespace engine {
namespace light {

boost::shared_ptr<RenderLight> LightManager::getLightAt(unsigned int index) const
{
    return index < lights.size() ? lights[index] : boost::shared_ptr<RenderLight>();
}

boost::shared_ptr<RenderLight> LightManager::getOrCreate(const std::string& lightID)
{
    for (const auto& light : lights)
        if (light->getLightID() == lightID)
            return light;
    lights.push_back(boost::shared_ptr<RenderLight>(new RenderLight(lightID)));
    return lights.back();
}

void LightManager::retain(const std::vector<std::string>& lightIDs)
{
    // Going through getOrCreate keeps the object, and with it the shadow map, of a light already
    // held; an id listed twice yields the same pointer twice.
    std::vector<boost::shared_ptr<RenderLight>> kept;
    for (const std::string& id : lightIDs)
        kept.push_back(getOrCreate(id));
    lights = std::move(kept);
}

} // namespace light
} // namespace engine
} // namespace velmaris
