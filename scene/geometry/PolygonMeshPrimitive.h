#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/MeshPrimitiveBase.h"
#include "scene/geometry/Polygon.h"

namespace velmaris {
namespace scene {

class Controller;
class Mesh;

// Polygons of any number of corners: the index stream of the base plus a
// polygon stream of (corner count, index-stream position of the first tuple)
// pairs. Several operations are not built yet and say so on standard output.
class VELMARIS_SCENE_API PolygonMeshPrimitive : public MeshPrimitiveBase {
public:
    PolygonMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings);
    // totalVertexCount: the corners of the polygons cut into triangle fans,
    // the sum of 3 × (n - 2), in 32-bit arithmetic.
    PolygonMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                         std::vector<unsigned int> indices, std::vector<std::uint32_t> polygons);
    virtual ~PolygonMeshPrimitive();

    // As TriangleMeshPrimitive::addTriangle with the polygon's vertices; adds
    // the corner count to totalVertexCount. A refused polygon changes nothing.
    bool addPolygon(boost::shared_ptr<Polygon> polygon, bool fold);

    unsigned int getCount() override;
    // Empty when the index is not below the count or the polygon's tuples lie
    // outside the index stream.
    boost::shared_ptr<Polygon> getPolygonAt(unsigned int index);
    boost::shared_ptr<IPrimitive> getPrimitiveAt(unsigned int index) override;
    void print() override;
    void recalculateVertexNormals() override;
    void subDivide(boost::shared_ptr<Controller> controller) override;
    // Copies of the mappings (same streams), index and polygon streams;
    // default material symbol.
    boost::shared_ptr<IMeshPrimitive> clone(boost::shared_ptr<Mesh> mesh) override;

    virtual std::int32_t getTotalVertexCount();
    virtual const std::vector<std::uint32_t>& getPolygonStream();

protected:
    std::vector<std::uint32_t> polygonStream;
    std::int32_t totalVertexCount;

private:
    boost::shared_ptr<Vertex> assembleVertex(unsigned int start);
    void assembleVertexFromVertices(unsigned int index, boost::shared_ptr<Vertex> vertex);
};

} // namespace scene
} // namespace velmaris
