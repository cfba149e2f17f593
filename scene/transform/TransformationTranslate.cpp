/*
 * Stores an offset, zero by default; setTranslation replaces all three components at once and
 * raises the change flag.
 */
#include "scene/transform/TransformationTranslate.h"

namespace velmaris {
namespace scene {

TransformationTranslate::TransformationTranslate() : translation(0.0f, 0.0f, 0.0f) {}

TransformationTranslate::TransformationTranslate(Vector value) : translation(value) {}

void TransformationTranslate::setTranslation(Vector value)
{
    translation = value;
    markUpdated();
}

} // namespace scene
} // namespace velmaris
