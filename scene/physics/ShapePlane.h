#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"

namespace velmaris {
namespace scene {

// A plane a*x + b*y + c*z + d = 0, given as (a, b, c, d).
class VELMARIS_SCENE_API ShapePlane final : public IPhysicsShape {
public:
    explicit ShapePlane(Eigen::Vector4f equation);

    ShapeType getType() override;

private:
    Eigen::Vector4f equation;
};

} // namespace scene
} // namespace velmaris
