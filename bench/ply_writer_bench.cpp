/*
 * Times PlyWriter saving a scene to disk, for the bunny read once through PlyReader and for
 * generated grids of growing size. The scenes are built before the timed loop, so an iteration
 * covers making a writer and one saveScene call. gridScene builds the grids either as a plain mesh
 * instance or as a skin with joint nodes behind a controller. The grid runs are fitted to a cost
 * linear in the triangle count.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include "ply/PlyReader.h"
#include "ply/PlyWriter.h"
#include "scene/geometry/Controller.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"

using namespace velmaris::scene;
using velmaris::ply::PlyReader;
using velmaris::ply::PlyWriter;

namespace {

// A relative name, so the file lands in the working directory; both benchmarks write it and remove
// it after their loop.
const std::string kOut = "velmaris_bench_ply_writer.ply";

void BM_SaveBunny(benchmark::State& state)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    {
        // The inner scope ends the reader's life before the timing starts; the scene outlives it.
        PlyReader reader(VELMARIS_DATA_DIR "/ply/bun_zipper.ply");
        if (!reader.loadScene(scene)) {
            state.SkipWithError("bun_zipper.ply did not load");
            return;
        }
    }
    for (auto _ : state) {
        PlyWriter writer(kOut);
        benchmark::DoNotOptimize(writer.saveScene(scene));
    }
    state.SetItemsProcessed(state.iterations() * 35947);
    std::remove(kOut.c_str());
}

// A square grid mesh of about `triangles` triangles on one node: with
// normals, or skinned to 16 joints with two influences per vertex (then
// without normals, whose skinned form the writer echoes to the console).
boost::shared_ptr<SceneManager> gridScene(std::int64_t triangles, bool skinned)
{
    // Two triangles per cell, so the side is the root of half the count, rounded up: 10000 gives
    // 70.7, hence 71 cells, 10082 triangles and 72 × 72 vertices.
    const int side = static_cast<int>(std::ceil(std::sqrt(triangles / 2.0)));
    const int row = side + 1;
    boost::shared_ptr<Stream> positions(new Stream("positions", 3, true));
    boost::shared_ptr<Stream> normals(new Stream("normals", 3, true));
    boost::shared_ptr<Stream> weights(new Stream("weights", 1, false));
    std::vector<std::uint32_t> vcount;
    std::vector<std::int32_t> v;
    for (int y = 0; y < row; ++y) {
        for (int x = 0; x < row; ++x) {
            const float p[3] = {x * 0.37f, y * 0.37f, std::sin(x * 0.1f)};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            positions->insertValue(3, p);
            normals->insertValue(3, n);
            // As x stays below row, w runs from 0 to just under 1, and the two weights of a vertex
            // add up to one.
            const float w = static_cast<float>(x) / row;
            const float rest = 1.0f - w;
            vcount.push_back(2);
            // Two pairs of joint index and weight index per vertex, the first joint chosen by
            // column and the second by row. With row 72, x = 71 gives 1136 / 72 = 15, so the index
            // stays below 16. Near the grid's diagonal both pairs can name the same joint.
            v.insert(v.end(), {(x * 16) / row, weights->insertValue(1, &w), (y * 16) / row,
                               weights->insertValue(1, &rest)});
        }
    }
    std::vector<unsigned int> indices;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The cell is split along a–d, both halves wound counter-clockwise seen from +z, which
            // agrees with the normals. With row 72 the first cell gives 0 1 73 and 0 73 72.
            const unsigned int a = y * row + x, b = a + 1, c = a + row, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    }
    boost::shared_ptr<Mesh> mesh(new Mesh("grid", "grid"));
    mesh->addStream(positions);
    if (skinned) {
        mesh->setVertices({StreamMapping(POSITION, positions, 0)});
    } else {
        mesh->addStream(normals);
        mesh->setVertices({StreamMapping(POSITION, positions, 0), StreamMapping(NORMAL, normals, 1)});
    }
    // The primitive has one VERTEX mapping at offset 0, hence a single index per corner; the
    // stream behind it gets no values.
    std::vector<StreamMapping> own(1, StreamMapping(VERTEX, boost::shared_ptr<Stream>(new Stream("v", 0, false)), 0));
    mesh->addPrimitive(boost::shared_ptr<IMeshPrimitive>(new TriangleMeshPrimitive(mesh, own, indices)));

    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> node(new Node(scene));
    boost::shared_ptr<InstanceGeometry> instance(
        new InstanceGeometry(mesh, scene->getMaterialWithID("defaultMaterial")));
    scene->getRoot()->addNode(node);
    // A plain mesh hangs on the node directly. For a skinned one the same instance goes into the
    // InstanceController below instead, and is not added to the node itself.
    if (!skinned) {
        node->addInstanceGeometry(instance);
        return scene;
    }

    boost::shared_ptr<Stream> joints(new Stream("joints", 1, true));
    std::vector<float> inverseBinds;
    for (int j = 0; j < 16; ++j) {
        boost::shared_ptr<Node> joint(new Node(scene));
        joint->setID("joint" + std::to_string(j));
        joint->setType("JOINT");
        // The joints are spread along x while their inverse binds stay identity, so the pose
        // differs from the bind pose.
        joint->setTranslation(Eigen::Translation3f(0.1f * j, 0.0f, 0.0f));
        scene->getRoot()->addNode(joint);
        joints->names.push_back(joint->getID());
        const Eigen::Matrix4f identity = Eigen::Matrix4f::Identity();
        inverseBinds.insert(inverseBinds.end(), identity.data(), identity.data() + 16);
    }
    boost::shared_ptr<Stream> binds(new Stream("binds", 16, true));
    // Matrix j must belong to the name at position j of the joints stream, since a joint index in
    // v selects both.
    for (int j = 0; j < 16; ++j)
        binds->insertValue(16, &inverseBinds[16 * j]);
    boost::shared_ptr<Skin> skin(new Skin(mesh));
    skin->setStreams({joints, binds, weights});
    skin->setJointsInput("JOINT", "joints");
    skin->setJointsInput("INV_BIND_MATRIX", "binds");
    skin->setVertexWeightsInput("JOINT", "joints");
    skin->setVertexWeightsInput("WEIGHT", "weights");
    skin->setVCount(vcount);
    skin->setV(v);
    boost::shared_ptr<Controller> controller(new Controller("skinController", ""));
    controller->setSkin(skin);
    scene->addController(controller);
    node->addInstanceController(boost::shared_ptr<InstanceController>(new InstanceController(instance, controller)));
    return scene;
}

void BM_SaveGrid(benchmark::State& state)
{
    // The second argument selects skinning: 0 plain, anything else skinned.
    boost::shared_ptr<SceneManager> scene = gridScene(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        PlyWriter writer(kOut);
        benchmark::DoNotOptimize(writer.saveScene(scene));
    }
    // The fit uses the requested count, not the rounded-up one; for the sizes registered below
    // they differ by less than one percent.
    state.SetComplexityN(state.range(0));
    std::remove(kOut.c_str());
}

} // namespace

BENCHMARK(BM_SaveBunny)->Unit(benchmark::kMillisecond);
// Plain and skinned grids are registered separately because a complexity fit covers one
// registration; together, their different costs would be mixed into one curve.
BENCHMARK(BM_SaveGrid)
    ->ArgsProduct({{10000, 30000, 100000, 300000}, {0}})
    ->ArgNames({"triangles", "skinned"})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveGrid)
    ->ArgsProduct({{10000, 30000, 100000, 300000}, {1}})
    ->ArgNames({"triangles", "skinned"})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
