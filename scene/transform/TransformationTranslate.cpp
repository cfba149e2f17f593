#include "scene/transform/TransformationTranslate.h"

namespace velmaris {
namespace scene {

TransformationTranslate::TransformationTranslate() : translation(0.0f, 0.0f, 0.0f), type(TRANSLATE), updatedFlag(true)
{
}

TransformationTranslate::TransformationTranslate(Vector value) : translation(value), type(TRANSLATE), updatedFlag(true)
{
}

TransformationTranslate::TransformationTranslate(const TransformationTranslate& other)
    : ITransformation(other), translation(other.translation), type(TRANSLATE), updatedFlag(other.updatedFlag)
{
}

bool TransformationTranslate::updated()
{
    const bool was = updatedFlag;
    updatedFlag = false;
    return was;
}

boost::shared_ptr<ITransformation> TransformationTranslate::clone()
{
    return boost::shared_ptr<ITransformation>(new TransformationTranslate(*this));
}

void TransformationTranslate::setTranslation(Vector value)
{
    translation = value;
    updatedFlag = true;
}

} // namespace scene
} // namespace velmaris
