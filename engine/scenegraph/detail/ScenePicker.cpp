/*
 * Casts a ray through the copied scene in two stages. The search takes the ray into each node's
 * model space and asks the hierarchies of its meshes for hits, with a limit that shrinks at every
 * nearer one. The winner's corners are then brought to world space and tested again to settle the
 * distance. Meshes without a hierarchy are skipped by the search, so prepare() or another builder
 * must have run, and isReady() must hold, before a miss can be trusted.
 */
#include "engine/scenegraph/detail/ScenePicker.h"

#include <cmath>
#include <limits>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include "engine/scenegraph/detail/MeshBVH.h"
#include "scene/geometry/Ray.h"
#include "scene/geometry/Triangle.h"
#include "scene/geometry/Vertex.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

namespace scenepicker {

void prepare(RenderSceneData& data)
{
    for (auto& entry : data.meshes)
        if (!entry.second.bvh)
            entry.second.bvh = std::make_shared<MeshBVH>(entry.second);
}

bool isReady(const RenderSceneData& data)
{
    for (const auto& entry : data.meshes)
        if (!entry.second.bvh)
            return false;
    return true;
}

ScenePick pick(const RenderSceneData& data, const Eigen::Vector3f& origin, const Eigen::Vector3f& rawDirection)
{
    ScenePick best;
    // Written as a negation so that a NaN direction is refused along with a zero one.
    if (!(rawDirection.norm() > 0.0f))
        return best;
    const Eigen::Vector3f direction = rawDirection.normalized();
    float limit = std::numeric_limits<float>::infinity();
    const float* bestCorners = nullptr;
    Eigen::Matrix4f bestWorld = Eigen::Matrix4f::Identity();
    for (const RenderNode& node : data.nodes) {
        Eigen::Matrix4f inverse;
        bool invertible = false;
        node.world.computeInverseWithCheck(inverse, invertible);
        // A node scaled flat, say to zero along one axis, has no model space to search and cannot
        // be picked.
        if (!invertible)
            continue;
        // The ray in model space keeps its parameter: t is the world distance.
        const Eigen::Vector3f localOrigin = (inverse * origin.homogeneous()).head<3>();
        // Not normalised on purpose: under a node scaled by 2 it has length 0.5, so a triangle 3
        // model units away gives t = 6, its world distance, and hits of differently scaled nodes
        // compare directly.
        const Eigen::Vector3f localDirection = inverse.block<3, 3>(0, 0) * direction;
        for (const RenderInstance& instance : node.instances) {
            auto mesh = data.meshes.find(instance.meshID);
            if (mesh == data.meshes.end() || !mesh->second.bvh)
                continue;
            const MeshBVH::Hit hit = mesh->second.bvh->intersect(localOrigin, localDirection, limit);
            // On equal distances the instance found first stays the winner.
            if (!hit.hit || hit.t >= limit)
                continue;
            limit = hit.t;
            best.hit = true;
            best.nodeID = node.id;
            best.instanceIndex = instance.instanceIndex;
            best.primitiveIndex = hit.primitive;
            const RenderPrimitive& primitive = mesh->second.primitives[hit.primitive];
            // Polygons are drawn as fans, so triangles 0 and 1 of a leading quad both map to face
            // 0; without an entry the triangle's own index is reported.
            best.faceIndex = hit.triangle < primitive.sourceFaces.size() ? primitive.sourceFaces[hit.triangle] : hit.triangle;
            best.distance = hit.t;
            bestCorners = mesh->second.bvh->cornersOf(hit.ref);
            bestWorld = node.world;
        }
    }
    if (!best.hit)
        return best;

    // The scene's own test in world space; its distance is checked here too,
    // so a hit behind the origin never counts.
    boost::shared_ptr<scene::Vertex> corners[3];
    Eigen::Vector3f world[3];
    for (int k = 0; k < 3; ++k) {
        world[k] = (bestWorld * Eigen::Vector3f(bestCorners[3 * k], bestCorners[3 * k + 1], bestCorners[3 * k + 2])
                                    .homogeneous()).head<3>();
        corners[k].reset(new scene::Vertex());
        corners[k]->setPosition(world[k].x(), world[k].y(), world[k].z());
    }
    scene::Triangle triangle(corners[0], corners[1], corners[2]);
    boost::shared_ptr<scene::Ray> ray(new scene::Ray(origin, direction));
    const Eigen::Vector3f normal = (world[1] - world[0]).cross(world[2] - world[0]);
    const float facing = normal.dot(direction);
    // A ray parallel to the plane, or a triangle without area, gives facing 0 and so -1, which
    // keeps the search's distance.
    const float t = facing != 0.0f ? normal.dot(world[0] - origin) / facing : -1.0f;
    // The model-space search and the world-space test can disagree only on
    // an edge, within rounding; the search's answer stands then.
    if (triangle.intersects(ray) && t >= 0.0f && std::isfinite(t))
        best.distance = t;
    return best;
}

} // namespace scenepicker
} // namespace scenegraph
} // namespace engine
} // namespace velmaris
