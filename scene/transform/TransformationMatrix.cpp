#include "scene/transform/TransformationMatrix.h"

namespace velmaris {
namespace scene {

TransformationMatrix::TransformationMatrix() : matrix(true), type(MATRIX), updatedFlag(true) {}

TransformationMatrix::TransformationMatrix(const float* values) : matrix(values), type(MATRIX), updatedFlag(true) {}

TransformationMatrix::TransformationMatrix(core::utils::Matrix value) : matrix(value), type(MATRIX), updatedFlag(true)
{
}

TransformationMatrix::TransformationMatrix(const TransformationMatrix& other)
    : ITransformation(other), matrix(other.matrix), type(MATRIX), updatedFlag(other.updatedFlag)
{
}

bool TransformationMatrix::updated()
{
    const bool was = updatedFlag;
    updatedFlag = false;
    return was;
}

boost::shared_ptr<ITransformation> TransformationMatrix::clone()
{
    return boost::shared_ptr<ITransformation>(new TransformationMatrix(*this));
}

float TransformationMatrix::getValue(unsigned int i, unsigned int j) const
{
    if (i >= 4 || j >= 4)
        return 0.0f;
    return matrix[static_cast<int>(4 * i + j)];
}

void TransformationMatrix::setMatrix(const float* values)
{
    matrix = core::utils::Matrix(values);
    updatedFlag = true;
}

void TransformationMatrix::setMatrix(core::utils::Matrix value)
{
    matrix = value;
    updatedFlag = true;
}

} // namespace scene
} // namespace velmaris
