/*
 * Runs GeometryManager on meshes built from a scanned PLY model, so that normals and bounds are
 * checked on real data. loadPly parses the file, fills a mesh and hands back the smallest and
 * largest coordinates it saw, which serve as an independent reference for the manager's bounds.
 * The first test follows one normals request from the call to the published event and then to the
 * finished stream. The second registers the scan and a clone side by side and shows that work on
 * one leaves the other alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <boost/make_shared.hpp>

#include "support/DataDir.h"
#include "support/GeometryFixtures.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;

namespace {

// Reads the vertex positions and triangles of an ASCII PLY file into a mesh
// laid out as imports lay it out: positions in the vertices block, a VERTEX
// mapping at offset 0 and one index per corner.
boost::shared_ptr<Mesh> loadPly(const std::string& path, Eigen::Vector3f& lo, Eigen::Vector3f& hi)
{
    std::ifstream in(path);
    std::string line;
    std::size_t vertices = 0, faces = 0;
    int properties = 0;
    bool inVertex = false;
    // The loop consumes the header up to and including end_header, which leaves the stream at the
    // first vertex line. The body is then split purely by the two counts, so vertex lines must
    // come before face lines.
    while (std::getline(in, line) && line != "end_header") {
        std::istringstream words(line);
        std::string word, kind;
        words >> word;
        if (word == "element") {
            words >> kind;
            // An element other than vertex sends its count to faces and clears this flag, so the
            // list property of the faces is not counted as a vertex property.
            inVertex = kind == "vertex";
            (inVertex ? vertices : faces) = 0;
            words >> (inVertex ? vertices : faces);
        } else if (word == "property" && inVertex) {
            ++properties;
        }
    }
    auto mesh = velmaris::testing::meshWithPositions({});
    auto positions = mesh->getStream("position_stream");
    // Starting from the opposite infinities lets the first position replace both corners. A file
    // without vertices would leave them infinite.
    lo = Eigen::Vector3f::Constant(INFINITY);
    hi = Eigen::Vector3f::Constant(-INFINITY);
    for (std::size_t i = 0; i < vertices && std::getline(in, line); ++i) {
        std::istringstream values(line);
        Eigen::Vector3f p;
        values >> p[0] >> p[1] >> p[2];
        positions->data.insert(positions->data.end(), p.data(), p.data() + 3);
        lo = lo.cwiseMin(p);
        hi = hi.cwiseMax(p);
    }
    // The count is in tuples, not floats: 453 vertices mean 1359 entries in data.
    positions->count = static_cast<int>(vertices);
    std::vector<unsigned int> indices;
    for (std::size_t i = 0; i < faces && std::getline(in, line); ++i) {
        std::istringstream values(line);
        unsigned int n = 0, a = 0, b = 0, c = 0;
        values >> n >> a >> b >> c;
        // Faces with another corner count are dropped, so the primitive's triangle count can be
        // lower than the header's face count.
        if (n == 3)
            indices.insert(indices.end(), {a, b, c});
    }
    EXPECT_GE(properties, 3);
    mesh->addPrimitive(boost::make_shared<TriangleMeshPrimitive>(mesh, velmaris::testing::vertexOnly(mesh), indices));
    return mesh;
}

} // namespace

TEST(GeometryManagerMesh, NormalsOfARegisteredScan)
{
    VELMARIS_REQUIRE_DATA_DIR();
    auto events = boost::make_shared<velmaris::core::event::EventManager>(false);
    velmaris::testing::EventRecorder recorder(events, {"GeometryTopologyUpdate"});
    GeometryManager manager(events);
    Eigen::Vector3f lo, hi;
    auto mesh = loadPly(velmaris::testing::plyDataFile("bun_zipper_res4.ply"), lo, hi);
    ASSERT_EQ(mesh->getPrimitive(0)->getCount(), 948u);
    ASSERT_TRUE(manager.addGeometry(mesh));

    // An ID that is not registered must publish nothing. This runs before the real request, so the
    // single event expected below can only come from that one.
    manager.recalculateVertexNormals("unknown");
    EXPECT_EQ(recorder.count("GeometryTopologyUpdate"), 0u);
    manager.recalculateVertexNormals(mesh->getID());
    ASSERT_EQ(recorder.get().size(), 1u);
    EXPECT_EQ(recorder.get()[0].second, mesh->getID());

    auto normals = mesh->getStream("VM_Calculated_Normals");
    ASSERT_TRUE(normals);
    ASSERT_EQ(normals->count, 453);
    // A vertex that no triangle refers to gets no contribution and must keep a zero normal.
    // Dividing by its zero length would give NaN, which the allFinite check catches.
    std::vector<bool> used(453, false);
    for (unsigned int i : mesh->getPrimitive(0)->getIndexStream())
        used[i] = true;
    for (int i = 0; i < 453; ++i) {
        const Eigen::Vector3f n(normals->data[3 * i], normals->data[3 * i + 1], normals->data[3 * i + 2]);
        ASSERT_TRUE(n.allFinite()) << i;
        if (used[i])
            EXPECT_NEAR(n.norm(), 1.0f, 1e-5f) << i;
        else
            EXPECT_EQ(n.norm(), 0.0f) << i;
    }
}

TEST(GeometryManagerMesh, BoundsOfRegisteredMeshes)
{
    VELMARIS_REQUIRE_DATA_DIR();
    GeometryManager manager;
    Eigen::Vector3f lo, hi;
    auto scan = loadPly(velmaris::testing::plyDataFile("bun_zipper_res4.ply"), lo, hi);
    scan->setID("bunny");
    ASSERT_TRUE(manager.addGeometry(scan));
    auto bunny = manager.getGeometry("bunny");
    EXPECT_EQ(manager.getGeometryType("bunny"), IGeometry::MESH);
    EXPECT_TRUE(bunny->getBVMin().isApprox(lo));
    EXPECT_TRUE(bunny->getBVMax().isApprox(hi));
    EXPECT_TRUE(bunny->getBVCenter().isApprox((lo + hi) * 0.5f));

    // A clone registered beside it is bounded and changed on its own.
    boost::shared_ptr<IGeometry> copy = bunny->clone();
    // A clone keeps the ID of its source, so it needs one of its own before it is registered
    // beside "bunny".
    boost::dynamic_pointer_cast<Mesh>(copy)->setID("bunny2");
    ASSERT_TRUE(manager.addGeometry(copy));
    manager.recalculateVertexNormals("bunny2");
    // The normals were requested for "bunny2" only; a stream showing up here would mean that the
    // clone shares state with the scan.
    EXPECT_EQ(scan->getStream("VM_Calculated_Normals"), nullptr);
    EXPECT_TRUE(manager.getGeometry("bunny2")->getBVMax().isApprox(hi));
    EXPECT_EQ(manager.getCount(), 2u);
}
