#pragma once

#include <memory>
#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class IPrimitive;
class Ray;

// One axis-aligned cell of an octree. A cell that holds more primitives
// than allowed splits into eight equal octants; only the leaves keep
// primitives, and a primitive that overlaps several octants is kept by each.
//
// A cell owns its octants and they go with it. Cells are not copied: a copy
// would either share octants with its source or point to a parent that does
// not own it.
class VELMARIS_SCENE_API OctreeNode {
public:
    OctreeNode(OctreeNode* parent, Eigen::Vector3f bvMin, Eigen::Vector3f bvMax);
    OctreeNode(const OctreeNode&) = delete;
    OctreeNode& operator=(const OctreeNode&) = delete;
    virtual ~OctreeNode();

    // Splits while this cell's own primitives and the given ones are more
    // than maxPrimitives and the cell's depth is at most maxDepth; the
    // deepest leaves lie at depth maxDepth + 1. Calling it again on a split
    // cell adds another eight octants.
    void calculate(int maxDepth, int maxPrimitives, std::vector<boost::shared_ptr<IPrimitive>>& list);

    Eigen::Vector3f getBVMin() const { return bvMin; }
    Eigen::Vector3f getBVMax() const { return bvMax; }
    OctreeNode* getParent() const { return parent; }
    // Octants in the order x low/high fastest, then z, then y; null when the
    // index is not below the number of octants.
    OctreeNode* getChildAt(unsigned int index) const;

    // Ray queries are not answered yet: always false.
    bool intersectRay(boost::shared_ptr<Ray> ray);

protected:
    // Appends the eight octants of this cell.
    void subDivide();
    int getDepth() const;

    OctreeNode* parent;
    Eigen::Vector3f bvMin;
    Eigen::Vector3f bvMax;
    std::vector<boost::shared_ptr<IPrimitive>> primitives;
    std::vector<std::unique_ptr<OctreeNode>> children;
};

} // namespace scene
} // namespace velmaris
