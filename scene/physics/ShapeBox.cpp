/*
 * Stores the half extents unchecked and reports BOX as the shape's type.
 */
#include "scene/physics/ShapeBox.h"

namespace velmaris {
namespace scene {

ShapeBox::ShapeBox(Eigen::Vector3f halfExtents)
    : halfExtents(halfExtents)
{
}

IPhysicsShape::ShapeType ShapeBox::getType()
{
    return BOX;
}

} // namespace scene
} // namespace velmaris
