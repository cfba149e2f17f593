/*
 * Flattens the meshes of a scene subtree into one list of world-space faces and builds a tree of
 * cells over that list. setSceneNode stores the node and fills the list by recursion; calculate
 * then hands the list to a new root cell, which spreads it over its octants. calculate reads both
 * the node and the list, so it has to come after setSceneNode. A tree built earlier stays in place
 * until calculate runs again.
 */
#include "scene/spatial/Octree.h"

#include <Eigen/Core>

#include "scene/geometry/IGeometry.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/geometry/IPrimitive.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"

namespace velmaris {
namespace scene {

Octree::Octree() = default;

Octree::~Octree() = default;

void Octree::setSceneNode(boost::shared_ptr<Node> sceneNode)
{
    node = std::move(sceneNode);
    // Has to come before the gathering, which only appends; with a null node the list therefore
    // ends up empty.
    primitives.clear();
    assembleScenePrimitives(node);
}

void Octree::assembleScenePrimitives(boost::shared_ptr<Node> current)
{
    if (!current)
        return;
    const unsigned int instanceCount = current->getInstanceGeometryCount();
    if (instanceCount > 0) {
        // One world matrix per node: it walks the whole parent chain.
        const Eigen::Matrix4f world = current->getCombinedTransformations();
        for (unsigned int i = 0; i < instanceCount; ++i) {
            boost::shared_ptr<InstanceGeometry> instance = current->getInstanceGeometry(i);
            // A null instance still yields a record, with a null geometry and no faces, so each
            // instance index adds one entry to geometryPrimitives.
            boost::shared_ptr<IGeometry> geometry = instance ? instance->getGeometry() : boost::shared_ptr<IGeometry>();
            std::vector<boost::shared_ptr<IPrimitive>> taken;
            // Convex meshes and meshes (types 0 and 1) are both Mesh objects;
            // a geometry of those types that is not one gives no faces.
            boost::shared_ptr<Mesh> mesh;
            if (geometry && geometry->getType() < IGeometry::SPLINE)
                mesh = boost::dynamic_pointer_cast<Mesh>(geometry);
            if (mesh) {
                const unsigned int primitiveCount = mesh->getPrimitiveCount();
                for (unsigned int p = 0; p < primitiveCount; ++p) {
                    boost::shared_ptr<IMeshPrimitive> meshPrimitive = mesh->getPrimitive(p);
                    if (!meshPrimitive)
                        continue;
                    for (const boost::shared_ptr<IPrimitive>& face : meshPrimitive->getPrimitives()) {
                        if (!face)
                            continue;
                        face->applyTransform(world);
                        // Both lists point to the same face object, so a change made through one
                        // is seen through the other.
                        taken.push_back(face);
                        primitives.push_back(face);
                    }
                }
            }
            geometryPrimitives.push_back(GeometryPrimitives(geometry, std::move(taken)));
        }
    }
    // Depth first: the faces of a node come before those of its children. A null child ends its
    // branch at the check on entry.
    const unsigned int childCount = current->getChildCount();
    for (unsigned int c = 0; c < childCount; ++c)
        assembleScenePrimitives(current->getChildNode(c));
}

void Octree::calculate(int maxDepth, int maxPrimitives)
{
    if (!node)
        return;
    // Replaces the earlier tree. A pointer taken from getRoot before this dangles afterwards,
    // unless a copy of this octree still shares the old root.
    root.reset(new OctreeNode(nullptr, node->getBVMin(), node->getBVMax()));
    root->calculate(maxDepth, maxPrimitives, primitives);
}

bool Octree::intersectRay(boost::shared_ptr<Ray> ray)
{
    if (!ray || !root)
        return false;
    return root->intersectRay(ray);
}

} // namespace scene
} // namespace velmaris
