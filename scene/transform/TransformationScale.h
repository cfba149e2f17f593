#pragma once

#include <string>

#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/transform/TransformationElement.h"

namespace velmaris {
namespace scene {

// Scale factors along x, y and z.
class VELMARIS_SCENE_API TransformationScale
    : public TransformationElement<TransformationScale, ITransformation::SCALE> {
public:
    using Vector = core::utils::Vector<float, 3>;

    TransformationScale(); // (1, 1, 1)
    TransformationScale(float x, float y, float z);
    explicit TransformationScale(Vector value);
    // Copies the values and the flag; the copy has no sid.
    TransformationScale(const TransformationScale& other) = default;
    // Copies everything, the sid included.
    TransformationScale& operator=(const TransformationScale& other) = default;
    virtual ~TransformationScale() = default;

    // Writing through the reference leaves the flag alone.
    Vector& getScale() { return scale; }
    float getScaleX() const { return scale[0]; }
    float getScaleY() const { return scale[1]; }
    float getScaleZ() const { return scale[2]; }
    void setScale(Vector value);
    void setScaleX(float value);
    void setScaleY(float value);
    void setScaleZ(float value);

private:
    Vector scale;
};

} // namespace scene
} // namespace velmaris
