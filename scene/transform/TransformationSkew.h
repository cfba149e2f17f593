#pragma once

#include <string>

#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/transform/TransformationElement.h"

namespace velmaris {
namespace scene {

// A skew by an angle (degrees) along a rotation axis and a translation axis.
class VELMARIS_SCENE_API TransformationSkew
    : public TransformationElement<TransformationSkew, ITransformation::SKEW> {
public:
    using Vector = core::utils::Vector<float, 3>;

    TransformationSkew(float angle, Vector rotation, Vector translation);
    // Copies the values and the flag; the copy has no sid.
    TransformationSkew(const TransformationSkew& other) = default;
    // Copies everything, the sid included.
    TransformationSkew& operator=(const TransformationSkew& other) = default;
    virtual ~TransformationSkew() = default;

    float getAngle() const { return angle; }
    // Writing through these references leaves the flag alone.
    Vector& getRotation() { return rotation; }
    Vector& getTranslation() { return translation; }
    void setAngle(float value);
    void setRotation(Vector value);
    void setTranslation(Vector value);

private:
    float angle;
    Vector rotation;
    Vector translation;
};

} // namespace scene
} // namespace velmaris
