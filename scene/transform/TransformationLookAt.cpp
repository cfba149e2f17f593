#include "scene/transform/TransformationLookAt.h"

namespace velmaris {
namespace scene {

TransformationLookAt::TransformationLookAt(Vector eye, Vector interest, Vector up)
    : eyePosition(eye), interestPoint(interest), upAxis(up), type(LOOKAT), updatedFlag(true)
{
}

TransformationLookAt::TransformationLookAt(const TransformationLookAt& other)
    : ITransformation(other), eyePosition(other.eyePosition), interestPoint(other.interestPoint),
      upAxis(other.upAxis), type(LOOKAT), updatedFlag(other.updatedFlag)
{
}

bool TransformationLookAt::updated()
{
    const bool was = updatedFlag;
    updatedFlag = false;
    return was;
}

boost::shared_ptr<ITransformation> TransformationLookAt::clone()
{
    return boost::shared_ptr<ITransformation>(new TransformationLookAt(*this));
}

void TransformationLookAt::setEyePosition(Vector value)
{
    eyePosition = value;
    updatedFlag = true;
}

void TransformationLookAt::setInterestPoint(Vector value)
{
    interestPoint = value;
    updatedFlag = true;
}

void TransformationLookAt::setUpAxis(Vector value)
{
    upAxis = value;
    updatedFlag = true;
}

} // namespace scene
} // namespace velmaris
