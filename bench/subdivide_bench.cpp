/*
 * Times Mesh::subDivide on a skinned grid, handing it the controller that holds the mesh's skin.
 * The call changes the mesh, so an iteration builds a new SkinnedGrid and disposes of it, both
 * with the clock paused. Throughput and the linear fit are based on the triangle count before
 * subdivision.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "scene/geometry/Controller.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"

using namespace velmaris::scene;

namespace {

// A square grid of about `triangles` triangles with normals, skinned to 16
// joints with two influences per vertex.
struct SkinnedGrid {
    boost::shared_ptr<Mesh> mesh;
    // Its skin is built on the mesh above, so the two are replaced together when a grid is
    // assigned.
    boost::shared_ptr<Controller> controller;

    explicit SkinnedGrid(std::int64_t triangles)
    {
        // Rounded up to whole cells of two triangles: 1000 gives 23 cells a side and 1058
        // triangles, and 1 gives a single cell with 2.
        const int side = static_cast<int>(std::ceil(std::sqrt(triangles / 2.0)));
        const int row = side + 1;
        boost::shared_ptr<Stream> positions(new Stream("positions", 3, true));
        boost::shared_ptr<Stream> normals(new Stream("normals", 3, true));
        boost::shared_ptr<Stream> weights(new Stream("weights", 1, false));
        std::vector<std::uint32_t> vcount;
        std::vector<std::int32_t> v;
        for (int y = 0; y < row; ++y) {
            for (int x = 0; x < row; ++x) {
                const float p[3] = {x * 0.37f, y * 0.37f, std::sin(x * 0.1f) * std::cos(y * 0.1f)};
                const float n[3] = {0.0f, 0.0f, 1.0f};
                positions->insertValue(3, p);
                normals->insertValue(3, n);
                const float w = static_cast<float>(x) / row;
                const float rest = 1.0f - w;
                vcount.push_back(2);
                // Per vertex, v takes four entries, joint and weight index twice over, matching
                // the 2 in vcount. The division maps columns and rows 0 to row - 1 onto joints 0
                // to 15.
                v.push_back((x * 16) / row);
                v.push_back(weights->insertValue(1, &w));
                v.push_back((y * 16) / row);
                v.push_back(weights->insertValue(1, &rest));
            }
        }
        std::vector<unsigned int> indices;
        indices.reserve(static_cast<std::size_t>(side) * side * 6);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const unsigned int a = y * row + x, b = a + 1, c = a + row, d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        }
        mesh.reset(new Mesh("grid", "grid"));
        mesh->addStream(positions);
        mesh->addStream(normals);
        mesh->setVertices({StreamMapping(POSITION, positions, 0), StreamMapping(NORMAL, normals, 1)});
        boost::shared_ptr<Stream> placeholder(new Stream("v", 0, false));
        std::vector<StreamMapping> own(1, StreamMapping(VERTEX, placeholder, 0));
        mesh->addPrimitive(boost::shared_ptr<IMeshPrimitive>(new TriangleMeshPrimitive(mesh, own, indices)));

        // The joints are names only: no joint nodes and no inverse bind matrices are set up for
        // this skin.
        boost::shared_ptr<Stream> joints(new Stream("joints", 1, true));
        for (int j = 0; j < 16; ++j)
            joints->names.push_back("joint" + std::to_string(j));
        boost::shared_ptr<Skin> skin(new Skin(mesh));
        skin->setStreams({joints, weights});
        skin->setVertexWeightsInput("JOINT", "joints");
        skin->setVertexWeightsInput("WEIGHT", "weights");
        skin->setVCount(vcount);
        skin->setV(v);
        controller.reset(new Controller("skinController", ""));
        controller->setSkin(skin);
    }
};

void BM_SubdivideSkinnedMesh(benchmark::State& state)
{
    std::int64_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SkinnedGrid grid(state.range(0));
        // Must be read before subDivide, which changes the primitive; this is the grid's real
        // count, not the requested one.
        triangles = grid.mesh->getPrimitive(0)->getCount();
        state.ResumeTiming();
        grid.mesh->subDivide(grid.controller);
        benchmark::DoNotOptimize(grid.mesh->getPrimitive(0)->getCount());
        state.PauseTiming();
        // The assignment drops the large mesh and controller while the clock is paused. What is
        // left for the end of the scope, where the clock runs again, is a grid of two triangles.
        grid = SkinnedGrid(1); // the large grid is freed outside the timing
        state.ResumeTiming();
    }
    // The count kept from the last iteration holds for the whole run, as the size is the same in
    // each.
    state.SetComplexityN(triangles);
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["triangles"] = static_cast<double>(triangles);
}

} // namespace

BENCHMARK(BM_SubdivideSkinnedMesh)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
