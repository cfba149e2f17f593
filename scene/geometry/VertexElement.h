#pragma once

#include <Eigen/Core>

#include "scene/Export.h"
#include "scene/geometry/StreamSemantic.h"

namespace velmaris {
namespace scene {

// The float values of one semantic of a vertex. The element owns `values`
// (an array of `size` floats allocated with new[]); copies get their own array.
class VELMARIS_SCENE_API VertexElement {
public:
    VertexElement();
    VertexElement(const VertexElement& other);
    VertexElement& operator=(const VertexElement& other);
    ~VertexElement();

    // (0, 0, 0, 1) with its first min(size, 4) components replaced by the values.
    Eigen::Matrix<float, 4, 1> toEigenVector();

    StreamSemantic semantic;
    int size;
    float* values;
};

} // namespace scene
} // namespace velmaris
