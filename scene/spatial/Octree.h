#pragma once

#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/spatial/OctreeNode.h"

namespace velmaris {
namespace scene {

class IGeometry;
class IPrimitive;
class Node;
class Ray;

// A spatial index over the faces (triangles, polygons) of every mesh
// instanced in a subtree of the scene, taken into world space.
//
// Usage: setSceneNode(subtree) gathers the faces, calculate(maxDepth,
// maxPrimitives) builds the cells. The faces are copies: later changes of
// the scene are not seen until setSceneNode is called again. Copies of an
// octree share its faces and its cells.
class VELMARIS_SCENE_API Octree {
public:
    typedef std::pair<boost::shared_ptr<IGeometry>, std::vector<boost::shared_ptr<IPrimitive>>> GeometryPrimitives;

    Octree();
    virtual ~Octree();

    // Gathers the faces under node anew. The per-geometry record
    // (geometryPrimitives) is not cleared and grows with every call.
    void setSceneNode(boost::shared_ptr<Node> node);
    // Builds a new tree over the gathered faces in the subtree's bounding
    // box; nothing without a scene node.
    void calculate(int maxDepth, int maxPrimitives);
    // Null before calculate.
    OctreeNode* getRoot() const { return root.get(); }
    // Ray queries are not answered yet: always false.
    bool intersectRay(boost::shared_ptr<Ray> ray);

protected:
    void assembleScenePrimitives(boost::shared_ptr<Node> node);

    boost::shared_ptr<Node> node;
    std::vector<GeometryPrimitives> geometryPrimitives;
    std::vector<boost::shared_ptr<IPrimitive>> primitives;
    boost::shared_ptr<OctreeNode> root;
};

} // namespace scene
} // namespace velmaris
