/*
 * Manages the float array behind a vertex element, with deep copies and release on destruction,
 * and widens the values to four components.
 */
#include "scene/geometry/VertexElement.h"

#include <algorithm>

namespace velmaris {
namespace scene {

VertexElement::VertexElement() : semantic(VERTEX), size(0), values(nullptr) {}

VertexElement::VertexElement(const VertexElement& other)
    : semantic(other.semantic), size(other.size), values(nullptr)
{
    if (other.values && other.size > 0) {
        values = new float[other.size];
        std::copy(other.values, other.values + other.size, values);
    } else {
        // Keeps size in step with the null pointer when the source has no values to copy.
        size = 0;
    }
}

VertexElement& VertexElement::operator=(const VertexElement& other)
{
    if (this != &other) {
        // Copying first leaves this element untouched if allocation throws; after the swaps, the
        // temporary frees the old array.
        VertexElement copy(other);
        std::swap(semantic, copy.semantic);
        std::swap(size, copy.size);
        std::swap(values, copy.values);
    }
    return *this;
}

VertexElement::~VertexElement()
{
    delete[] values;
}

Eigen::Matrix<float, 4, 1> VertexElement::toEigenVector()
{
    Eigen::Matrix<float, 4, 1> v(0.0f, 0.0f, 0.0f, 1.0f);
    if (values)
        for (int i = 0; i < std::min(size, 4); ++i)
            v[i] = values[i];
    return v;
}

} // namespace scene
} // namespace velmaris
