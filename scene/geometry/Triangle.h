#pragma once

#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/IPrimitive.h"
#include "scene/geometry/Vertex.h"

namespace velmaris {
namespace scene {

class Ray;

// Three shared corner vertices with cached positions and edges. The cache is
// refreshed on construction and by applyTransform only.
class VELMARIS_SCENE_API Triangle : public IPrimitive {
public:
    Triangle(boost::shared_ptr<Vertex> v0, boost::shared_ptr<Vertex> v1, boost::shared_ptr<Vertex> v2);
    Triangle(const Triangle& other);
    Triangle& operator=(const Triangle& other) = default;
    virtual ~Triangle();

    // Corner 0, 1 or 2; empty for any other index.
    boost::shared_ptr<Vertex> getVertexAt(unsigned int index);

    // Cross product of the unit edges leaving the first corner (length: the
    // sine of the angle there), counter-clockwise side.
    Eigen::Matrix<float, 3, 1> getFaceNormal() override;
    // Moves the corner positions (shared with other holders) by M × (p, 1).
    void applyTransform(const Eigen::Matrix<float, 4, 4>& transform) override;
    std::vector<boost::shared_ptr<Vertex>> getVertexArray() override;
    // Separating-axis overlap test; touching counts as overlap.
    bool intersects(Eigen::Matrix<float, 3, 1> boxMin, Eigen::Matrix<float, 3, 1> boxMax) override;
    // Hit by the line through the ray's origin along its direction: a
    // triangle behind the origin counts as hit (no distance is tested).
    bool intersects(boost::shared_ptr<Ray> ray) override;
    void print();

    // The face normal of the corners p0, p1, p2 as getFaceNormal computes it
    // (zero-length edges lengthened the same way).
    static Eigen::Matrix<float, 3, 1> faceNormal(const Eigen::Matrix<float, 3, 1>& p0,
                                                 const Eigen::Matrix<float, 3, 1>& p1,
                                                 const Eigen::Matrix<float, 3, 1>& p2);

    boost::shared_ptr<Vertex> vertex0, vertex1, vertex2;
    Eigen::Matrix<float, 3, 1> position0, position1, position2;
    Eigen::Matrix<float, 3, 1> edge0, edge1, edge2;

protected:
    void updateCache();
};

} // namespace scene
} // namespace velmaris
