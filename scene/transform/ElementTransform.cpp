/*
 * Turns one transformation element into a 4x4 matrix and a tag that tells which part of it was
 * filled in. transformOf picks the case by the element's type, casts to the concrete class and
 * writes only the entries that class describes, with rotationAbout supplying the rotation block.
 * Look-at, skew and unknown types, and elements whose class does not match their type, come back
 * as a default ElementTransform.
 */
#include "scene/transform/detail/ElementTransform.h"

#include <cmath>

#include <Eigen/Geometry>

#include "core/utils/Angles.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"
#include "scene/transform/TransformationScale.h"
#include "scene/transform/TransformationTranslate.h"

namespace velmaris {
namespace scene {

namespace {
Eigen::Vector3f toEigen(const core::utils::Vector<float, 3>& v)
{
    return Eigen::Vector3f(v[0], v[1], v[2]);
}
} // namespace

Eigen::Matrix3f rotationAbout(const Eigen::Vector3f& axis, float radians)
{
    const float length = axis.norm();
    // Written as a negation so that a NaN length also ends here. Dividing by a zero or infinite
    // length would spoil the axis.
    if (!(length > 0.0f) || !std::isfinite(length))
        return Eigen::Matrix3f::Identity();
    // AngleAxisf expects a unit axis; an axis of (0, 0, 2) becomes (0, 0, 1).
    return Eigen::AngleAxisf(radians, axis / length).toRotationMatrix();
}

ElementTransform transformOf(ITransformation& element)
{
    ElementTransform out;
    switch (element.getType()) {
    case ITransformation::MATRIX:
        // The outer getMatrix returns a temporary, so the map is read within the one statement
        // that copies it; a map kept in a variable could dangle.
        if (auto* t = dynamic_cast<TransformationMatrix*>(&element)) {
            // The sixteen floats are read column by column.
            out.matrix = Eigen::Map<const Eigen::Matrix4f>(t->getMatrix().getMatrix());
            out.parts = ElementTransform::WHOLE;
        }
        break;
    case ITransformation::ROTATE:
        if (auto* t = dynamic_cast<TransformationRotate*>(&element)) {
            out.matrix.topLeftCorner<3, 3>() =
                rotationAbout(toEigen(t->getRotationAxis()), core::utils::degreesToRadians(t->getAngle()));
            out.parts = ElementTransform::ROTATION;
        }
        break;
    case ITransformation::SCALE:
        if (auto* t = dynamic_cast<TransformationScale*>(&element)) {
            out.matrix.diagonal().head<3>() = toEigen(t->getScale());
            out.parts = ElementTransform::SCALE;
        }
        break;
    case ITransformation::TRANSLATE:
        if (auto* t = dynamic_cast<TransformationTranslate*>(&element)) {
            // Column 3, rows 0 to 2: the place of the translation when the matrix multiplies
            // column vectors.
            out.matrix.block<3, 1>(0, 3) = toEigen(t->getTranslation());
            out.parts = ElementTransform::TRANSLATION;
        }
        break;
    case ITransformation::LOOKAT:
    case ITransformation::SKEW:
    default:
        break;
    }
    return out;
}

} // namespace scene
} // namespace velmaris
