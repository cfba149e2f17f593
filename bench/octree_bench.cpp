// Building an octree over a scene of up to 1,000,000 triangles: gathering
// the faces in world space and sorting them into cells. The cost should grow
// no faster than n log n.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/InstanceGeometry.h"
#include "scene/material/Material.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/spatial/Octree.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"

using namespace velmaris::scene;

namespace {
// Benchmark sizes should be multiples of this: each tile gets triangles / kMeshes by integer
// division, so any remainder would be counted in the reported items but never built.
const int kMeshes = 4;
const int kMaxDepth = 12;     // deep enough never to stop a split here
const int kMaxPrimitives = 32;

// A rolling height field of `count` triangles over a square of side 100.
boost::shared_ptr<Mesh> terrain(const std::string& id, int count)
{
    // Rounds up so that an odd count still gets a quad for its last triangle. For count = 15625
    // this gives 7813 quads and side = 89, a grid of 90 x 90 vertices whose last 108 squares stay
    // empty. count must be at least 1, since side divides the coordinates below.
    const int quads = (count + 1) / 2;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(quads))));
    auto positions = boost::make_shared<Stream>("position_stream", 3, true);
    for (int j = 0; j <= side; ++j) {
        for (int i = 0; i <= side; ++i) {
            const float x = 100.0f * i / side, y = 100.0f * j / side;
            positions->data.push_back(x);
            positions->data.push_back(y);
            positions->data.push_back(5.0f * std::sin(x * 0.2f) * std::cos(y * 0.15f));
        }
    }
    // Set by hand because the values were pushed straight into data; it counts tuples of three,
    // not floats.
    positions->count = (side + 1) * (side + 1);

    std::vector<unsigned int> indices;
    indices.reserve(3 * count);
    for (int q = 0; q < quads; ++q) {
        const unsigned int i = q % side, j = q / side;
        // Vertices lie row by row, side + 1 to a row, so c is directly above a. Both triangles
        // share the diagonal b-c and wind counter-clockwise seen from +z.
        const unsigned int a = j * (side + 1) + i, b = a + 1, c = a + side + 1, d = c + 1;
        const unsigned int tris[6] = {a, b, c, b, d, c};
        // The second condition drops the last quad's second triangle when count is odd.
        for (int t = 0; t < 2 && 2 * q + t < count; ++t)
            indices.insert(indices.end(), tris + 3 * t, tris + 3 * t + 3);
    }

    auto mesh = boost::make_shared<Mesh>(id, id);
    mesh->addStream(positions);
    mesh->addVerticesMapping(StreamMapping(POSITION, positions, 0));
    // The primitive refers to the mesh's vertices by id through this empty stream; the positions
    // themselves are mapped on the mesh.
    auto placeholder = boost::make_shared<Stream>(mesh->getVerticesID(), 0, true);
    std::vector<StreamMapping> mappings{StreamMapping(VERTEX, placeholder, 0)};
    mesh->addPrimitive(boost::make_shared<TriangleMeshPrimitive>(mesh, mappings, indices));
    return mesh;
}

// Four terrain tiles side by side under the root.
struct TerrainScene {
    explicit TerrainScene(int triangles)
    {
        root = scene->getRoot();
        for (int m = 0; m < kMeshes; ++m) {
            auto node = boost::make_shared<Node>(scene);
            // Two tiles per row, spaced by the tile side so that they touch without overlapping: m
            // = 3 lands at (100, 100).
            node->setTranslation(Eigen::Translation3f(100.0f * (m % 2), 100.0f * (m / 2), 0.0f));
            node->addInstanceGeometry(boost::make_shared<InstanceGeometry>(
                terrain("tile" + std::to_string(m), triangles / kMeshes), boost::shared_ptr<Material>()));
            root->addNode(node);
        }
    }
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> root;
};

void BM_OctreeBuild(benchmark::State& state)
{
    TerrainScene terrainScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh octree each time makes every iteration gather the faces again; its destruction
        // is timed too, while the scene is built once outside the loop.
        Octree octree;
        octree.setSceneNode(terrainScene.root);
        octree.calculate(kMaxDepth, kMaxPrimitives);
        benchmark::DoNotOptimize(octree.getRoot());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OctreeBuild)
    ->Arg(62500)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The two phases apart at the full size: gathering and sorting.
void BM_OctreeGather(benchmark::State& state)
{
    TerrainScene terrainScene(static_cast<int>(state.range(0)));
    // Without calculate, only the gathering is timed; subtracting it from BM_OctreeBuild at the
    // same size estimates the sorting.
    for (auto _ : state) {
        Octree octree;
        octree.setSceneNode(terrainScene.root);
        benchmark::DoNotOptimize(octree.getRoot());
    }
}
BENCHMARK(BM_OctreeGather)->Arg(1000000)->Unit(benchmark::kMillisecond);
} // namespace
