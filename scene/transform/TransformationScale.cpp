/*
 * Stores three scale factors unchanged; each setter raises the change flag, and one updated() call
 * answers for all changes made before it.
 */
#include "scene/transform/TransformationScale.h"

namespace velmaris {
namespace scene {

TransformationScale::TransformationScale() : scale(1.0f, 1.0f, 1.0f) {}

TransformationScale::TransformationScale(float x, float y, float z) : scale(x, y, z) {}

TransformationScale::TransformationScale(Vector value) : scale(value) {}

void TransformationScale::setScale(Vector value)
{
    scale = value;
    markUpdated();
}

// Leaves the other factors alone: (1, 1, 1) becomes (2, 1, 1) after setScaleX(2).
void TransformationScale::setScaleX(float value)
{
    scale[0] = value;
    markUpdated();
}

void TransformationScale::setScaleY(float value)
{
    scale[1] = value;
    markUpdated();
}

void TransformationScale::setScaleZ(float value)
{
    scale[2] = value;
    markUpdated();
}

} // namespace scene
} // namespace velmaris
