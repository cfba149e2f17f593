#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"

namespace velmaris {
namespace scene {

// A tapered cylinder closed by two half spheres of its end radii.
class VELMARIS_SCENE_API ShapeTaperedCapsule final : public IPhysicsShape {
public:
    ShapeTaperedCapsule(float height, Eigen::Vector2f radius1, Eigen::Vector2f radius2);

    ShapeType getType() override;

private:
    // Set by the constructor only: shapes offer no accessors.
    [[maybe_unused]] float height;
    Eigen::Vector2f radius1;
    Eigen::Vector2f radius2;
};

} // namespace scene
} // namespace velmaris
