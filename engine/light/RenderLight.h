#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <Eigen/Core>

#include "engine/Export.h"
#include "engine/fx/FXRenderTarget.h"

namespace velmaris {
namespace engine {
namespace light {

// The engine's copy of one scene light, with a depth shadow map rendered
// from the light toward the scene.
class VELMARIS_ENGINE_API RenderLight {
public:
    enum class Type { Ambient, Directional, Point, Spot };

    explicit RenderLight(std::string lightID);

    std::string getLightID() const { return lightID; }
    Type getType() const { return type; }
    Eigen::Vector3f getColor() const { return color; }
    // World position (point and spot lights) and direction the light shines in.
    Eigen::Vector3f getPosition() const { return position; }
    Eigen::Vector3f getDirection() const { return direction; }
    // The light's view-projection for its shadow map.
    Eigen::Matrix4f getShadowMatrix() const { return shadowMatrix; }

    // Whether the shadow map has been made and rendered.
    bool isInited() const { return inited; }
    // Depth target; empty until the first shadow pass.
    boost::shared_ptr<fx::FXRenderTarget> getShadowMap() const { return shadowMap; }

    void set(Type type, const Eigen::Vector3f& color, const Eigen::Vector3f& position, const Eigen::Vector3f& direction);
    void setShadowMatrix(const Eigen::Matrix4f& matrix) { shadowMatrix = matrix; }
    void setShadowMap(boost::shared_ptr<fx::FXRenderTarget> map, bool rendered);

private:
    std::string lightID;
    Type type = Type::Point;
    Eigen::Vector3f color{1.0f, 1.0f, 1.0f};
    Eigen::Vector3f position{0.0f, 0.0f, 0.0f};
    Eigen::Vector3f direction{0.0f, 0.0f, -1.0f};
    Eigen::Matrix4f shadowMatrix = Eigen::Matrix4f::Identity();
    boost::shared_ptr<fx::FXRenderTarget> shadowMap;
    bool inited = false;
};

} // namespace light
} // namespace engine
} // namespace velmaris
