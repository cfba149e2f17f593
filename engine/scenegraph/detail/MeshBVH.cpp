/*
 * Sorts a mesh's triangles into a binary tree of boxes and walks that tree to find the nearest
 * triangle a ray meets. The constructor gathers a box and a centroid per triangle, build reorders
 * them together with refs until leaves cover contiguous runs, and the corners are then copied out
 * in that final order. Ray casts read only these own arrays, so the mesh's vertex data is not
 * needed after construction.
 */
#include "engine/scenegraph/detail/MeshBVH.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <algorithm>
#include <limits>

namespace velmaris {
namespace engine {
namespace scenegraph {

namespace {
constexpr std::uint32_t leafSize = 4;

// Ray against box; the entry distance in `tNear`.
inline bool slab(const Eigen::Vector3f& min, const Eigen::Vector3f& max, const Eigen::Vector3f& origin,
    const Eigen::Vector3f& inverse, float maxT, float& tNear)
{
    // Starting at 0 rejects boxes behind the origin and gives an entry distance of 0 when the
    // origin is inside. With faces at 2 and 4, origin 0 and direction -1, the pair becomes -4 and
    // -2, so t1 drops below t0.
    float t0 = 0.0f, t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        float lo = (min[a] - origin[a]) * inverse[a];
        float hi = (max[a] - origin[a]) * inverse[a];
        if (lo > hi)
            std::swap(lo, hi);
        // NaN (0 * inf on a face) leaves the interval as it was.
        if (lo > t0)
            t0 = lo;
        if (hi < t1)
            t1 = hi;
        if (t0 > t1)
            return false;
    }
    tNear = t0;
    return true;
}

// Möller-Trumbore; only hits at or in front of the origin count.
inline bool triangleHit(const float* c, const Eigen::Vector3f& o, const Eigen::Vector3f& d, float& t)
{
    const Eigen::Vector3f p0(c[0], c[1], c[2]);
    const Eigen::Vector3f e0 = Eigen::Vector3f(c[3], c[4], c[5]) - p0;
    const Eigen::Vector3f e1 = Eigen::Vector3f(c[6], c[7], c[8]) - p0;
    const Eigen::Vector3f q = d.cross(e1);
    const float det = e0.dot(q);
    // Zero means the ray is parallel to the triangle's plane or the triangle has no area. Either
    // sign passes, so triangles are hit from both sides.
    if (det == 0.0f)
        return false;
    const float inv = 1.0f / det;
    const Eigen::Vector3f s = o - p0;
    const float u = s.dot(q) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Eigen::Vector3f r = s.cross(e0);
    const float v = d.dot(r) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // For corners (0,0,0), (1,0,0), (0,1,0), origin (0.25,0.25,1) and direction (0,0,-1), det is
    // 1, u and v are 0.25 and t is 1.
    t = e1.dot(r) * inv;
    return t >= 0.0f;
}
} // namespace

MeshBVH::MeshBVH(const RenderMesh& mesh, const std::atomic<bool>* cancel)
{
    std::size_t total = 0;
    for (const RenderPrimitive& primitive : mesh.primitives)
        total += primitive.triangleCount();
    refs.reserve(total);
    std::vector<Eigen::Vector3f> centroids, lows, highs;
    centroids.reserve(total);
    lows.reserve(total);
    highs.reserve(total);
    for (std::uint32_t p = 0; p < mesh.primitives.size(); ++p) {
        const RenderPrimitive& primitive = mesh.primitives[p];
        const unsigned int n = primitive.triangleCount();
        for (std::uint32_t t = 0; t < n; ++t) {
            const float* c0 = primitive.corner(t, 0);
            const float* c1 = primitive.corner(t, 1);
            const float* c2 = primitive.corner(t, 2);
            const Eigen::Vector3f a(c0[0], c0[1], c0[2]), b(c1[0], c1[1], c1[2]), e(c2[0], c2[1], c2[2]);
            // Entry i of refs, lows, highs and centroids describes the same triangle; build has to
            // move all four together.
            refs.push_back(Ref{p, t});
            lows.push_back(a.cwiseMin(b).cwiseMin(e));
            highs.push_back(a.cwiseMax(b).cwiseMax(e));
            centroids.push_back((a + b + e) / 3.0f);
        }
    }
    if (!refs.empty()) {
        // An estimate, not a bound: 5 triangles reserve 3 nodes, a root and two leaves, but leaves
        // with fewer than 4 triangles can make the vector grow.
        nodes.reserve(2 * refs.size() / leafSize + 1);
        nodes.push_back(Node());
        build(0, 0, static_cast<std::uint32_t>(refs.size()), centroids, lows, highs, cancel);
    }
    // Has to follow build, which changes the order of refs. A cancelled build still leaves refs a
    // full permutation, so these lookups stay in range.
    corners.resize(9 * refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const scenegraph::RenderPrimitive& primitive = mesh.primitives[refs[i].primitive];
        for (int k = 0; k < 3; ++k)
            std::copy_n(primitive.corner(refs[i].triangle, k), 3, corners.begin() + 9 * i + 3 * k);
    }
}

// Splits ranges of refs top down, one task per node. A range must hold at least one triangle,
// because its first entry seeds the bounds; both ways of splitting below keep the two sides
// non-empty.
void MeshBVH::build(std::uint32_t node, std::uint32_t first, std::uint32_t count, std::vector<Eigen::Vector3f>& centroids,
    std::vector<Eigen::Vector3f>& lows, std::vector<Eigen::Vector3f>& highs, const std::atomic<bool>* cancel)
{
    // An explicit stack: a degenerate split cannot exhaust the call stack.
    struct Task {
        std::uint32_t node, first, count;
    };
    std::vector<Task> tasks(1, Task{node, first, count});
    while (!tasks.empty()) {
        // Nodes whose tasks are still waiting keep count 0 and first 0, and so look like inner
        // nodes pointing back at the root. That is why a cancelled hierarchy must not be queried.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        const Task task = tasks.back();
        tasks.pop_back();
        Eigen::Vector3f low = lows[task.first], high = highs[task.first];
        Eigen::Vector3f cLow = centroids[task.first], cHigh = centroids[task.first];
        for (std::uint32_t i = task.first + 1; i < task.first + task.count; ++i) {
            low = low.cwiseMin(lows[i]);
            high = high.cwiseMax(highs[i]);
            cLow = cLow.cwiseMin(centroids[i]);
            cHigh = cHigh.cwiseMax(centroids[i]);
        }
        nodes[task.node].min = low;
        nodes[task.node].max = high;
        int axis = 0;
        const Eigen::Vector3f extent = cHigh - cLow;
        if (extent[1] > extent[axis])
            axis = 1;
        if (extent[2] > extent[axis])
            axis = 2;
        // When all centroids coincide no plane can separate them, so the leaf may exceed leafSize.
        // The negated test also ends the split on a NaN extent.
        if (task.count <= leafSize || !(extent[axis] > 0.0f)) {
            nodes[task.node].first = task.first;
            nodes[task.node].count = task.count;
            continue;
        }
        // Split at the middle of the centroids' extent along the longest
        // axis, falling back to the median when one side would be empty.
        const float middle = cLow[axis] + 0.5f * extent[axis];
        // Entries before i lie below the middle and entries from j on do not. The element swapped
        // into i is untested, so i stays put. With first 10, count 6 and four centroids below, the
        // left child gets 10 to 13 and the right 14 to 15.
        std::uint32_t i = task.first, j = task.first + task.count;
        while (i < j) {
            if (centroids[i][axis] < middle) {
                ++i;
            } else {
                --j;
                std::swap(centroids[i], centroids[j]);
                std::swap(lows[i], lows[j]);
                std::swap(highs[i], highs[j]);
                std::swap(refs[i], refs[j]);
            }
        }
        std::uint32_t leftCount = i - task.first;
        // Rounding can put the middle exactly on the lowest centroid when the extent is tiny,
        // which leaves nothing on the left.
        if (leftCount == 0 || leftCount == task.count) {
            leftCount = task.count / 2;
            std::vector<std::uint32_t> order(task.count);
            for (std::uint32_t k = 0; k < task.count; ++k)
                order[k] = task.first + k;
            // Only indices are partitioned here, so that one order can be applied to all four
            // arrays. Seven triangles give 3 on the left and 4 on the right.
            std::nth_element(order.begin(), order.begin() + leftCount, order.end(),
                [&](std::uint32_t a, std::uint32_t b) { return centroids[a][axis] < centroids[b][axis]; });
            std::vector<Eigen::Vector3f> c2, l2, h2;
            std::vector<Ref> r2;
            for (std::uint32_t k : order) {
                c2.push_back(centroids[k]);
                l2.push_back(lows[k]);
                h2.push_back(highs[k]);
                r2.push_back(refs[k]);
            }
            std::copy(c2.begin(), c2.end(), centroids.begin() + task.first);
            std::copy(l2.begin(), l2.end(), lows.begin() + task.first);
            std::copy(h2.begin(), h2.end(), highs.begin() + task.first);
            std::copy(r2.begin(), r2.end(), refs.begin() + task.first);
        }
        // The two children sit side by side: left, then left + 1.
        const std::uint32_t left = static_cast<std::uint32_t>(nodes.size());
        nodes.push_back(Node());
        nodes.push_back(Node());
        nodes[task.node].first = left;
        nodes[task.node].count = 0;
        tasks.push_back(Task{left + 1, task.first + leftCount, task.count - leftCount});
        tasks.push_back(Task{left, task.first, leftCount});
    }
}

MeshBVH::Hit MeshBVH::intersect(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction, float maxT) const
{
    Hit best;
    if (nodes.empty())
        return best;
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite inverse makes a zero component work in slab: between faces 1 and 3, origin 2
    // gives -inf and +inf, which restricts nothing, while origin 0 gives +inf twice and misses
    // under a finite limit.
    const Eigen::Vector3f inverse(direction.x() != 0.0f ? 1.0f / direction.x() : inf,
        direction.y() != 0.0f ? 1.0f / direction.y() : inf, direction.z() != 0.0f ? 1.0f / direction.z() : inf);
    float limit = maxT;
    std::vector<std::uint32_t> stack;
    stack.reserve(64);
    float tNear = 0.0f;
    if (!slab(nodes[0].min, nodes[0].max, origin, inverse, limit, tNear))
        return best;
    stack.push_back(0);
    while (!stack.empty()) {
        const Node& node = nodes[stack.back()];
        stack.pop_back();
        // Tested again because limit may have shrunk since the node was pushed.
        if (!slab(node.min, node.max, origin, inverse, limit, tNear))
            continue;
        if (node.count) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                float t = 0.0f;
                // The strict comparison keeps the first triangle tested when several share the
                // same distance.
                if (triangleHit(corners.data() + 9 * static_cast<std::size_t>(i), origin, direction, t) && t < limit) {
                    limit = t;
                    best.hit = true;
                    best.t = t;
                    best.primitive = refs[i].primitive;
                    best.triangle = refs[i].triangle;
                    best.ref = i;
                }
            }
            continue;
        }
        // Visit the nearer child first.
        const std::uint32_t a = node.first, b = node.first + 1;
        float ta = 0.0f, tb = 0.0f;
        const bool ha = slab(nodes[a].min, nodes[a].max, origin, inverse, limit, ta);
        const bool hb = slab(nodes[b].min, nodes[b].max, origin, inverse, limit, tb);
        if (ha && hb) {
            // The stack pops the last entry first, so the nearer child is pushed last. With ta 2
            // and tb 5, a hit at 3 inside a makes b fail its test when popped.
            if (ta <= tb) {
                stack.push_back(b);
                stack.push_back(a);
            } else {
                stack.push_back(a);
                stack.push_back(b);
            }
        } else if (ha) {
            stack.push_back(a);
        } else if (hb) {
            stack.push_back(b);
        }
    }
    return best;
}

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
