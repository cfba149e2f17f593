#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "engine/scenegraph/detail/RenderSceneData.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

// A bounding-volume hierarchy over the triangles of one RenderMesh, in the
// mesh's own space, for ray casts.
class MeshBVH {
public:
    struct Hit {
        bool hit = false;
        float t = 0.0f; // along the ray, in units of its direction
        unsigned int primitive = 0;
        unsigned int triangle = 0; // within the RenderPrimitive's list
        unsigned int ref = 0;      // for cornersOf
    };

    // Reads the mesh's triangle arrays. A build stopped through `cancel`
    // leaves an incomplete hierarchy, to be thrown away.
    explicit MeshBVH(const RenderMesh& mesh, const std::atomic<bool>* cancel = nullptr);

    // Nearest hit with t >= 0 and t < maxT.
    Hit intersect(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction, float maxT) const;

    unsigned int getTriangleCount() const { return static_cast<unsigned int>(refs.size()); }
    // The nine floats of a hit's triangle, model space.
    const float* cornersOf(unsigned int ref) const { return corners.data() + 9 * static_cast<std::size_t>(ref); }

private:
    struct Node {
        Eigen::Vector3f min = Eigen::Vector3f::Zero(), max = Eigen::Vector3f::Zero();
        std::uint32_t first = 0; // leaf: first ref; inner: left child (the right one follows it)
        std::uint32_t count = 0; // 0 for an inner node
    };
    struct Ref {
        std::uint32_t primitive;
        std::uint32_t triangle;
    };

    void build(std::uint32_t node, std::uint32_t first, std::uint32_t count, std::vector<Eigen::Vector3f>& centroids,
        std::vector<Eigen::Vector3f>& lows, std::vector<Eigen::Vector3f>& highs, const std::atomic<bool>* cancel);
    std::vector<Node> nodes;
    std::vector<Ref> refs;
    // The corners of refs[i] at 9 * i, in the order of refs, so that a leaf
    // reads one run of memory.
    std::vector<float> corners;
};

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
