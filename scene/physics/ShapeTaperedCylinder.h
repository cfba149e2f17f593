#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"

namespace velmaris {
namespace scene {

// A cylinder whose two ends have different (possibly elliptical) radii.
class VELMARIS_SCENE_API ShapeTaperedCylinder final : public IPhysicsShape {
public:
    ShapeTaperedCylinder(float height, Eigen::Vector2f radius1, Eigen::Vector2f radius2);

    ShapeType getType() override;

private:
    // Set by the constructor only: shapes offer no accessors.
    [[maybe_unused]] float height;
    Eigen::Vector2f radius1;
    Eigen::Vector2f radius2;
};

} // namespace scene
} // namespace velmaris
