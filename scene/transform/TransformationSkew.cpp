/*
 * Stores an angle and two vectors without normalising them; each setter replaces one value and
 * raises the change flag, which stays up until updated() reads it.
 */
#include "scene/transform/TransformationSkew.h"

namespace velmaris {
namespace scene {

TransformationSkew::TransformationSkew(float angle, Vector rotation, Vector translation)
    : angle(angle), rotation(rotation), translation(translation)
{
}

void TransformationSkew::setAngle(float value)
{
    angle = value;
    markUpdated();
}

void TransformationSkew::setRotation(Vector value)
{
    rotation = value;
    markUpdated();
}

void TransformationSkew::setTranslation(Vector value)
{
    translation = value;
    markUpdated();
}

} // namespace scene
} // namespace velmaris
