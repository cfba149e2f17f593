/*
 * Builds a tree of axis-aligned cells by recursive splitting. calculate either keeps the
 * primitives it is given or creates eight octants, sorts the primitives into one bucket per octant
 * by box overlap, and calls itself on each octant with its bucket. The parent pointers serve to
 * measure depth, which bounds the recursion even when overlapping primitives never thin out.
 */
#include "scene/spatial/OctreeNode.h"

#include "scene/geometry/IPrimitive.h"

namespace velmaris {
namespace scene {

OctreeNode::OctreeNode(OctreeNode* parent, Eigen::Vector3f bvMin, Eigen::Vector3f bvMax)
    : parent(parent), bvMin(bvMin), bvMax(bvMax)
{
}

OctreeNode::~OctreeNode() = default;

void OctreeNode::calculate(int maxDepth, int maxPrimitives, std::vector<boost::shared_ptr<IPrimitive>>& list)
{
    // Signed 64-bit, because comparing an unsigned size with the int limit would turn a negative
    // limit into a huge one.
    const long long held = static_cast<long long>(primitives.size()) + static_cast<long long>(list.size());
    // With maxPrimitives 10, ten primitives stay and eleven split. With maxDepth 0 the root (depth
    // 0) may split, but its octants (depth 1) may not.
    if (held > maxPrimitives && getDepth() <= maxDepth) {
        // Index of the first octant about to be added: 0 on the first split, 8 on a second, so the
        // buckets go to the new octants.
        const std::size_t first = children.size();
        subDivide();
        std::vector<boost::shared_ptr<IPrimitive>> buckets[8];
        for (const boost::shared_ptr<IPrimitive>& primitive : list) {
            if (!primitive)
                continue;
            for (int octant = 0; octant < 8; ++octant) {
                const OctreeNode& child = *children[first + octant];
                if (primitive->intersects(child.bvMin, child.bvMax))
                    buckets[octant].push_back(primitive);
            }
        }
        for (int octant = 0; octant < 8; ++octant)
            children[first + octant]->calculate(maxDepth, maxPrimitives, buckets[octant]);
    } else {
        primitives.insert(primitives.end(), list.begin(), list.end());
    }
}

OctreeNode* OctreeNode::getChildAt(unsigned int index) const
{
    return index < children.size() ? children[index].get() : nullptr;
}

bool OctreeNode::intersectRay(boost::shared_ptr<Ray>)
{
    return false;
}

void OctreeNode::subDivide()
{
    // Neighbouring octants share this centre as a bound, so they fill the cell without gaps. For a
    // cell from (0, 0, 0) to (2, 2, 2), k = 5 sets bits 0 and 2 and gives x 1..2, y 1..2, z 0..1.
    const Eigen::Vector3f c = (bvMin + bvMax) * 0.5f;
    // Octant k: bit 0 high x, bit 1 high z, bit 2 high y.
    for (int k = 0; k < 8; ++k) {
        Eigen::Vector3f low, high;
        const bool highX = (k & 1) != 0, highZ = (k & 2) != 0, highY = (k & 4) != 0;
        low.x() = highX ? c.x() : bvMin.x();
        high.x() = highX ? bvMax.x() : c.x();
        low.y() = highY ? c.y() : bvMin.y();
        high.y() = highY ? bvMax.y() : c.y();
        low.z() = highZ ? c.z() : bvMin.z();
        high.z() = highZ ? bvMax.z() : c.z();
        children.emplace_back(new OctreeNode(this, low, high));
    }
}

int OctreeNode::getDepth() const
{
    int depth = 0;
    // Counts the ancestors, so the root has depth 0.
    for (const OctreeNode* node = parent; node; node = node->parent)
        ++depth;
    return depth;
}

} // namespace scene
} // namespace velmaris
