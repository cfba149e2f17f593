// Speed of the geometry building blocks on large meshes: folding inserts,
// building a triangle mesh with addTriangle and recalculating its normals.
// Each is run over sizes up to 1,000,000 and fitted against O(N).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <boost/make_shared.hpp>

#include "core/logger/Logger.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/Triangle.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "scene/geometry/Vertex.h"

using namespace velmaris::scene;

namespace {

// Primitives built face by face warn once each that no positions exist yet;
// that is expected here and would only flood the output.
const bool quiet = (velmaris::core::logger::Logger::active = false, true);

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(2)->Range(1 << 17, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

// Fills a folding stream with n tuples of 3, of which `distinct` differ.
void insertTuples(benchmark::State& state, long distinct)
{
    const long n = state.range(0);
    for (auto _ : state) {
        Stream stream("position_stream", 3, false);
        for (long i = 0; i < n; ++i) {
            const long k = i % distinct;
            const float v[3] = {static_cast<float>(k), static_cast<float>(k % 977) * 0.5f, -static_cast<float>(k)};
            benchmark::DoNotOptimize(stream.insertValue(3, v));
        }
        benchmark::DoNotOptimize(stream.data.data());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StreamInsertDistinct(benchmark::State& state)
{
    insertTuples(state, state.range(0));
}

// One tuple in sixteen is new, as on a closed mesh whose corners are shared.
void BM_StreamInsertMostlyRepeated(benchmark::State& state)
{
    insertTuples(state, state.range(0) / 16);
}

// A grid of squares in z = 0, two triangles each, corners shared between
// neighbours; the three corner vertices are reused and rewritten in place.
struct GridBuilder {
    explicit GridBuilder(long triangles) : width(static_cast<long>(std::ceil(std::sqrt(triangles / 2.0)))), total(triangles)
    {
        for (auto& v : corner) {
            v = boost::make_shared<Vertex>();
            v->setPosition(0, 0, 0);
        }
        triangle = boost::make_shared<Triangle>(corner[0], corner[1], corner[2]);
    }

    void set(int c, long x, long y)
    {
        float* p = corner[c]->getPosition()->values;
        p[0] = static_cast<float>(x);
        p[1] = static_cast<float>(y);
    }

    boost::shared_ptr<Mesh> build()
    {
        auto mesh = boost::make_shared<Mesh>("VID1", "grid");
        auto primitive = boost::make_shared<TriangleMeshPrimitive>(mesh, std::vector<StreamMapping>());
        mesh->addPrimitive(primitive);
        for (long t = 0; t < total; ++t) {
            const long square = t / 2, x = square % width, y = square / width;
            if (t % 2 == 0) {
                set(0, x, y), set(1, x + 1, y), set(2, x + 1, y + 1);
            } else {
                set(0, x, y), set(1, x + 1, y + 1), set(2, x, y + 1);
            }
            primitive->addTriangle(triangle, true);
        }
        return mesh;
    }

    long width, total;
    boost::shared_ptr<Vertex> corner[3];
    boost::shared_ptr<Triangle> triangle;
};

void BM_AddTriangle(benchmark::State& state)
{
    const long n = state.range(0);
    for (auto _ : state) {
        GridBuilder grid(n);
        boost::shared_ptr<Mesh> mesh = grid.build();
        benchmark::DoNotOptimize(mesh.get());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RecalculateVertexNormals(benchmark::State& state)
{
    const long n = state.range(0);
    GridBuilder grid(n);
    boost::shared_ptr<Mesh> mesh = grid.build();
    for (auto _ : state)
        mesh->recalculateVertexNormals();
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_StreamInsertDistinct)->Apply(sizes);
BENCHMARK(BM_StreamInsertMostlyRepeated)->Apply(sizes);
BENCHMARK(BM_AddTriangle)->Apply(sizes);
BENCHMARK(BM_RecalculateVertexNormals)->Apply(sizes);
