#pragma once

#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class Ray;
class Vertex;

// One face unpacked from a mesh primitive. Held through boost::shared_ptr,
// which deletes the concrete type; the destructor is protected so that nothing
// deletes through the interface.
class VELMARIS_SCENE_API IPrimitive {
public:
    virtual Eigen::Matrix<float, 3, 1> getFaceNormal() = 0;
    virtual void applyTransform(const Eigen::Matrix<float, 4, 4>& transform) = 0;
    virtual std::vector<boost::shared_ptr<Vertex>> getVertexArray() = 0;
    // Overlap with the axis-aligned box of the given corners.
    virtual bool intersects(Eigen::Matrix<float, 3, 1> boxMin, Eigen::Matrix<float, 3, 1> boxMax) = 0;
    virtual bool intersects(boost::shared_ptr<Ray> ray) = 0;

protected:
    IPrimitive() = default;
    IPrimitive(const IPrimitive&) = default;
    IPrimitive& operator=(const IPrimitive&) = default;
    ~IPrimitive() = default;
};

} // namespace scene
} // namespace velmaris
