#include "scene/transform/TransformationSkew.h"

namespace velmaris {
namespace scene {

TransformationSkew::TransformationSkew(float angle, Vector rotation, Vector translation)
    : angle(angle), rotation(rotation), translation(translation), type(SKEW), updatedFlag(true)
{
}

TransformationSkew::TransformationSkew(const TransformationSkew& other)
    : ITransformation(other), angle(other.angle), rotation(other.rotation), translation(other.translation),
      type(SKEW), updatedFlag(other.updatedFlag)
{
}

bool TransformationSkew::updated()
{
    const bool was = updatedFlag;
    updatedFlag = false;
    return was;
}

boost::shared_ptr<ITransformation> TransformationSkew::clone()
{
    return boost::shared_ptr<ITransformation>(new TransformationSkew(*this));
}

void TransformationSkew::setAngle(float value)
{
    angle = value;
    updatedFlag = true;
}

void TransformationSkew::setRotation(Vector value)
{
    rotation = value;
    updatedFlag = true;
}

void TransformationSkew::setTranslation(Vector value)
{
    translation = value;
    updatedFlag = true;
}

} // namespace scene
} // namespace velmaris
