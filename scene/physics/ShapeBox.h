#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"

namespace velmaris {
namespace scene {

// A box centred on the origin, given by half its size along each axis.
class VELMARIS_SCENE_API ShapeBox final : public IPhysicsShape {
public:
    explicit ShapeBox(Eigen::Vector3f halfExtents);

    ShapeType getType() override;

private:
    Eigen::Vector3f halfExtents;
};

} // namespace scene
} // namespace velmaris
