#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"

namespace velmaris {
namespace scene {

// A cylinder closed by two half spheres.
class VELMARIS_SCENE_API ShapeCapsule final : public IPhysicsShape {
public:
    ShapeCapsule(float height, Eigen::Vector2f radius);

    ShapeType getType() override;

private:
    // Set by the constructor only: shapes offer no accessors.
    [[maybe_unused]] float height;
    Eigen::Vector2f radius;
};

} // namespace scene
} // namespace velmaris
