/*
 * Wraps sixteen floats; both setters replace the whole matrix and raise the change flag.
 */
#include "scene/transform/TransformationMatrix.h"

namespace velmaris {
namespace scene {

TransformationMatrix::TransformationMatrix() : matrix(true) {}

TransformationMatrix::TransformationMatrix(const float* values) : matrix(values) {}

TransformationMatrix::TransformationMatrix(core::utils::Matrix value) : matrix(value) {}

float TransformationMatrix::getValue(unsigned int i, unsigned int j) const
{
    if (i >= 4 || j >= 4)
        return 0.0f;
    // i = 1, j = 2 reads float 6, which is row 2 of column 1 when the floats are taken column by
    // column.
    return matrix[static_cast<int>(4 * i + j)];
}

void TransformationMatrix::setMatrix(const float* values)
{
    matrix = core::utils::Matrix(values);
    markUpdated();
}

void TransformationMatrix::setMatrix(core::utils::Matrix value)
{
    matrix = value;
    markUpdated();
}

} // namespace scene
} // namespace velmaris
