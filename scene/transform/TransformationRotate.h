#pragma once

#include <string>

#include "core/utils/Matrix.h"
#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/transform/TransformationElement.h"

namespace velmaris {
namespace scene {

// A rotation by an angle in degrees about an axis.
class VELMARIS_SCENE_API TransformationRotate
    : public TransformationElement<TransformationRotate, ITransformation::ROTATE> {
public:
    using Vector = core::utils::Vector<float, 3>;

    TransformationRotate(); // axis (1, 0, 0), angle 0
    // Both stored as given: the axis is not normalised.
    TransformationRotate(Vector axis, float angle);
    // Copies the values and the flag; the copy has no sid.
    TransformationRotate(const TransformationRotate& other) = default;
    // Copies everything, the sid included.
    TransformationRotate& operator=(const TransformationRotate& other) = default;
    virtual ~TransformationRotate() = default;

    // Writing through the reference leaves the flag alone.
    Vector& getRotationAxis() { return rotationAxis; }
    float getAngle() const { return angle; }
    // Stores the axis normalised; a zero axis stays zero.
    void setRotationAxis(float x, float y, float z);
    void setRotationAxis(Vector axis);
    void setAngle(float value);
    // Composes this rotation with the rotation by angle about the negated axis.
    void rotateBy(Vector axis, float angle);
    // Axis and angle of the rotation in the upper-left 3x3 block of m, read
    // column by column.
    void setFromMatrix(core::utils::Matrix m);

private:
    Vector rotationAxis;
    float angle;
};

} // namespace scene
} // namespace velmaris
