/*
 * Stores a light's values as given and ties the inited flag to the shadow map held.
 */
#include "engine/light/RenderLight.h"

namespace velmaris {
namespace engine {
namespace light {

RenderLight::RenderLight(std::string id) : lightID(std::move(id)) {}

void RenderLight::set(Type type_, const Eigen::Vector3f& color_, const Eigen::Vector3f& position_,
    const Eigen::Vector3f& direction_)
{
    type = type_;
    color = color_;
    position = position_;
    direction = direction_;
}

void RenderLight::setShadowMap(boost::shared_ptr<fx::FXRenderTarget> map, bool rendered)
{
    shadowMap = std::move(map);
    // Tests the member because map has been moved from; a null map gives false even when rendered
    // is true.
    inited = rendered && shadowMap;
}

} // namespace light
} // namespace engine
} // namespace velmaris
