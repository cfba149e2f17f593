#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"

namespace velmaris {
namespace scene {

// A cylinder along the y axis; its section may be elliptical (two radii).
class VELMARIS_SCENE_API ShapeCylinder final : public IPhysicsShape {
public:
    ShapeCylinder(float height, Eigen::Vector2f radius);

    ShapeType getType() override;

private:
    // Set by the constructor only: shapes offer no accessors.
    [[maybe_unused]] float height;
    Eigen::Vector2f radius;
};

} // namespace scene
} // namespace velmaris
