/*
 * Answers bounds queries from the hulled geometry when one is set, and from its own mesh data
 * otherwise, with a flag that breaks cycles.
 */
#include "scene/geometry/ConvexMesh.h"

namespace velmaris {
namespace scene {

ConvexMesh::ConvexMesh(std::string id, std::string name) : Mesh(std::move(id), std::move(name))
{
    setType(IGeometry::CONVEX_MESH);
}

ConvexMesh::~ConvexMesh() = default;

boost::shared_ptr<IGeometry> ConvexMesh::clone()
{
    boost::shared_ptr<ConvexMesh> copy(new ConvexMesh(id, name));
    cloneInto(copy);
    // The hulled geometry is shared with the copy, not cloned.
    copy->convexHullOf = convexHullOf;
    return copy;
}

boost::shared_ptr<IGeometry> ConvexMesh::getConvexHullOf() { return convexHullOf; }

void ConvexMesh::setConvexHullOf(boost::shared_ptr<IGeometry> geometry)
{
    if (geometry)
        convexHullOf = geometry;
}

// The fallback comes as a callable because a call through an IGeometry member pointer dispatches
// virtually and would land in the override again. With A and B hulls of each other, A asks B, B
// asks A, and A, now flagged, returns its Mesh bounds.
template <typename Own>
Eigen::Matrix<float, 3, 1> ConvexMesh::forward(Eigen::Matrix<float, 3, 1> (IGeometry::*query)(), Own own)
{
    if (!convexHullOf || forwarding)
        return own();
    forwarding = true;
    const Eigen::Matrix<float, 3, 1> value = ((*convexHullOf).*query)();
    forwarding = false;
    return value;
}

Eigen::Matrix<float, 3, 1> ConvexMesh::getBVCenter()
{
    return forward(&IGeometry::getBVCenter, [this] { return Mesh::getBVCenter(); });
}

Eigen::Matrix<float, 3, 1> ConvexMesh::getBVMin()
{
    return forward(&IGeometry::getBVMin, [this] { return Mesh::getBVMin(); });
}

Eigen::Matrix<float, 3, 1> ConvexMesh::getBVMax()
{
    return forward(&IGeometry::getBVMax, [this] { return Mesh::getBVMax(); });
}

} // namespace scene
} // namespace velmaris
