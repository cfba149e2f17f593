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

// One polygon unpacked from a polygon primitive: its corner vertices (shared
// with whoever else holds them). The geometric operations are not built yet
// and say so on standard output.
class VELMARIS_SCENE_API Polygon : public IPrimitive {
public:
    Polygon();
    Polygon(const Polygon&) = default;
    Polygon& operator=(const Polygon&) = default;
    virtual ~Polygon();

    Eigen::Matrix<float, 3, 1> getFaceNormal() override;
    void applyTransform(const Eigen::Matrix<float, 4, 4>& transform) override;
    std::vector<boost::shared_ptr<Vertex>> getVertexArray() override;
    bool intersects(Eigen::Matrix<float, 3, 1> boxMin, Eigen::Matrix<float, 3, 1> boxMax) override;
    bool intersects(boost::shared_ptr<Ray> ray) override;

    // An empty pointer is ignored.
    void addVertex(boost::shared_ptr<Vertex> vertex);
    boost::shared_ptr<Vertex> getVertexAt(unsigned int index);
    unsigned int getVertexCount();
    std::vector<boost::shared_ptr<Vertex>> getVertices();
    void print();

    std::vector<boost::shared_ptr<Vertex>> vertices;
};

} // namespace scene
} // namespace velmaris
