#include "scene/transform/TransformationScale.h"

namespace velmaris {
namespace scene {

TransformationScale::TransformationScale() : scale(1.0f, 1.0f, 1.0f), type(SCALE), updatedFlag(true) {}

TransformationScale::TransformationScale(float x, float y, float z) : scale(x, y, z), type(SCALE), updatedFlag(true) {}

TransformationScale::TransformationScale(Vector value) : scale(value), type(SCALE), updatedFlag(true) {}

TransformationScale::TransformationScale(const TransformationScale& other)
    : ITransformation(other), scale(other.scale), type(SCALE), updatedFlag(other.updatedFlag)
{
}

bool TransformationScale::updated()
{
    const bool was = updatedFlag;
    updatedFlag = false;
    return was;
}

boost::shared_ptr<ITransformation> TransformationScale::clone()
{
    return boost::shared_ptr<ITransformation>(new TransformationScale(*this));
}

void TransformationScale::setScale(Vector value)
{
    scale = value;
    updatedFlag = true;
}

void TransformationScale::setScaleX(float value)
{
    scale[0] = value;
    updatedFlag = true;
}

void TransformationScale::setScaleY(float value)
{
    scale[1] = value;
    updatedFlag = true;
}

void TransformationScale::setScaleZ(float value)
{
    scale[2] = value;
    updatedFlag = true;
}

} // namespace scene
} // namespace velmaris
