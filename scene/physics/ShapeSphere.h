#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"

namespace velmaris {
namespace scene {

// A sphere centred on the origin.
class VELMARIS_SCENE_API ShapeSphere final : public IPhysicsShape {
public:
    explicit ShapeSphere(float radius);

    ShapeType getType() override;

private:
    // Set by the constructor only: shapes offer no accessors.
    [[maybe_unused]] float radius;
};

} // namespace scene
} // namespace velmaris
