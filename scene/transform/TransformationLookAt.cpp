/*
 * Keeps the three look-at vectors as given; each setter raises the change flag even when the new
 * value equals the old, so the next updated() returns true.
 */
#include "scene/transform/TransformationLookAt.h"

namespace velmaris {
namespace scene {

TransformationLookAt::TransformationLookAt(Vector eye, Vector interest, Vector up)
    : eyePosition(eye), interestPoint(interest), upAxis(up)
{
}

void TransformationLookAt::setEyePosition(Vector value)
{
    eyePosition = value;
    markUpdated();
}

void TransformationLookAt::setInterestPoint(Vector value)
{
    interestPoint = value;
    markUpdated();
}

void TransformationLookAt::setUpAxis(Vector value)
{
    upAxis = value;
    markUpdated();
}

} // namespace scene
} // namespace velmaris
