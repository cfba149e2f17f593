#pragma once

#include <string>

#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/transform/TransformationElement.h"

namespace velmaris {
namespace scene {

// Eye position, point of interest and up axis of a look-at element.
class VELMARIS_SCENE_API TransformationLookAt
    : public TransformationElement<TransformationLookAt, ITransformation::LOOKAT> {
public:
    using Vector = core::utils::Vector<float, 3>;

    TransformationLookAt(Vector eye, Vector interest, Vector up);
    // Copies the values and the flag; the copy has no sid.
    TransformationLookAt(const TransformationLookAt& other) = default;
    // Copies everything, the sid included.
    TransformationLookAt& operator=(const TransformationLookAt& other) = default;
    virtual ~TransformationLookAt() = default;

    // Writing through these references leaves the flag alone.
    Vector& getEyePosition() { return eyePosition; }
    Vector& getInterestPoint() { return interestPoint; }
    Vector& getUpAxis() { return upAxis; }
    void setEyePosition(Vector value);
    void setInterestPoint(Vector value);
    void setUpAxis(Vector value);

private:
    Vector eyePosition;
    Vector interestPoint;
    Vector upAxis;
};

} // namespace scene
} // namespace velmaris
