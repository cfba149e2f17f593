#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/Mesh.h"

namespace velmaris {
namespace scene {

// A mesh that is the convex hull of another geometry and answers bounds
// queries from that geometry once it is set.
class VELMARIS_SCENE_API ConvexMesh : public Mesh {
public:
    ConvexMesh(std::string id, std::string name);
    ConvexMesh(const ConvexMesh&) = default;
    ConvexMesh& operator=(const ConvexMesh&) = default;
    virtual ~ConvexMesh();

    boost::shared_ptr<IGeometry> clone() override;
    Eigen::Matrix<float, 3, 1> getBVCenter() override;
    Eigen::Matrix<float, 3, 1> getBVMin() override;
    Eigen::Matrix<float, 3, 1> getBVMax() override;

    boost::shared_ptr<IGeometry> getConvexHullOf();
    // An empty pointer is ignored.
    void setConvexHullOf(boost::shared_ptr<IGeometry> geometry);

protected:
    boost::shared_ptr<IGeometry> convexHullOf;

private:
    template <typename Own>
    Eigen::Matrix<float, 3, 1> forward(Eigen::Matrix<float, 3, 1> (IGeometry::*query)(), Own own);

    // Set while a query is forwarded, so that a hull chain leading back to
    // this mesh answers with the mesh's own bounds instead of recursing.
    bool forwarding = false;
};

} // namespace scene
} // namespace velmaris
