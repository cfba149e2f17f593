#pragma once

#include <string>

#include "core/utils/Matrix.h"
#include "scene/Export.h"
#include "scene/transform/TransformationElement.h"

namespace velmaris {
namespace scene {

// A matrix element: sixteen floats in the order given. A node reads them
// column by column.
class VELMARIS_SCENE_API TransformationMatrix
    : public TransformationElement<TransformationMatrix, ITransformation::MATRIX> {
public:
    TransformationMatrix(); // the identity
    // Sixteen floats; an empty pointer gives the identity.
    explicit TransformationMatrix(const float* values);
    explicit TransformationMatrix(core::utils::Matrix value);
    // Copies the values and the flag; the copy has no sid.
    TransformationMatrix(const TransformationMatrix& other) = default;
    // Copies everything, the sid included.
    TransformationMatrix& operator=(const TransformationMatrix& other) = default;
    virtual ~TransformationMatrix() = default;

    core::utils::Matrix getMatrix() const { return matrix; }
    // Element 4*i + j; 0 when i or j is 4 or more.
    float getValue(unsigned int i, unsigned int j) const;
    void setMatrix(const float* values);
    void setMatrix(core::utils::Matrix value);

private:
    core::utils::Matrix matrix;
};

} // namespace scene
} // namespace velmaris
