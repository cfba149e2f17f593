#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/MeshPrimitiveBase.h"
#include "scene/geometry/Triangle.h"

namespace velmaris {
namespace scene {

class Controller;
class Mesh;

// A list of triangles: three consecutive index tuples per triangle.
class VELMARIS_SCENE_API TriangleMeshPrimitive : public MeshPrimitiveBase {
public:
    TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings);
    TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                          std::vector<unsigned int> indices);
    // With the bounds of the positions the indices reference already known
    // (a reader learns them while reading the indices): exactly those the
    // constructor above computes, without walking the indices again.
    TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                          std::vector<unsigned int> indices, const core::utils::Vector<float, 3>& bvMin,
                          const core::utils::Vector<float, 3>& bvMax);
    virtual ~TriangleMeshPrimitive();

    // Appends the triangle's three vertices (each listing its position first),
    // creating missing streams and mappings; created streams fold equal tuples
    // when `fold`. A refused triangle changes nothing.
    bool addTriangle(boost::shared_ptr<Triangle> triangle, bool fold);

    unsigned int getCount() override;
    // Empty when the index is not below the count, or when one of the
    // triangle's indices lies past the end of the stream it addresses.
    boost::shared_ptr<Triangle> getTriangleAt(unsigned int index);
    boost::shared_ptr<IPrimitive> getPrimitiveAt(unsigned int index) override;
    void print() override;
    // Smooth normals per position: the sum of the face normals of the
    // triangles using it, normalised; (0, 0, 0) for a position no triangle uses.
    void recalculateVertexNormals() override;
    void subDivide(boost::shared_ptr<Controller> controller) override;
    // Same mappings (same streams) and index stream, default material symbol.
    boost::shared_ptr<IMeshPrimitive> clone(boost::shared_ptr<Mesh> mesh) override;

private:
    boost::shared_ptr<Vertex> assembleVertex(unsigned int start);
    bool assembleVertexFromVertices(unsigned int index, boost::shared_ptr<Vertex> vertex);
};

} // namespace scene
} // namespace velmaris
