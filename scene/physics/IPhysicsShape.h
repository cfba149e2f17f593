#pragma once

#include "scene/Export.h"

namespace velmaris {
namespace scene {

// A collision shape of a rigid body. The shapes only carry the values a
// loader gives them; nothing is computed from them. Owners hold
// implementations through boost::shared_ptr, which deletes the concrete
// type, so the destructor is protected and not virtual.
class VELMARIS_SCENE_API IPhysicsShape {
public:
    enum ShapeType {
        PLANE = 0,
        BOX = 1,
        SPHERE = 2,
        CYLINDER = 3,
        TAPERED_CYLINDER = 4,
        CAPSULE = 5,
        TAPERED_CAPSULE = 6
    };

    virtual ShapeType getType() = 0;

protected:
    IPhysicsShape() = default;
    IPhysicsShape(const IPhysicsShape&) = default;
    IPhysicsShape& operator=(const IPhysicsShape&) = default;
    ~IPhysicsShape() = default;
};

} // namespace scene
} // namespace velmaris
