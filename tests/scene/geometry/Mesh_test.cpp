/*
 * Covers Mesh and ConvexMesh as containers of streams, a vertices block and primitives, and above
 * all how they arrive at their bounds. A mesh merges the boxes of its primitives, falls back to
 * its positions when no primitive has a box, and keeps the first result. A convex mesh asks its
 * hull source first and uses its own bounds otherwise. The remaining tests fix ownership: a mesh
 * owns its primitives, a primitive does not own its mesh, and a clone shares no stream with its
 * source.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "support/GeometryFixtures.h"
#include "scene/geometry/ConvexMesh.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/TriangleMeshPrimitive.h"

using namespace velmaris::scene;
using velmaris::testing::meshWithPositions;
using velmaris::testing::triangleAt;
using velmaris::testing::vertexOnly;

namespace {

// The primitive starts without mappings, so it has no box until the first addTriangle call creates
// the streams it needs.
boost::shared_ptr<TriangleMeshPrimitive> addPrimitive(const boost::shared_ptr<Mesh>& mesh)
{
    auto primitive = boost::make_shared<TriangleMeshPrimitive>(mesh, std::vector<StreamMapping>());
    mesh->addPrimitive(primitive);
    return primitive;
}

// A primitive whose box is [c - 1, c + 1] in every component.
void addCube(const boost::shared_ptr<Mesh>& mesh, float c)
{
    // The mapping is built from the mesh's current state, and the positions only arrive with
    // addTriangle below.
    auto primitive = boost::make_shared<TriangleMeshPrimitive>(mesh, vertexOnly(mesh));
    mesh->addPrimitive(primitive);
    // The first two corners span the whole box; the third lies within it and only completes the
    // triangle. In a helper, a failed ASSERT ends the helper and not the calling test.
    ASSERT_TRUE(
        primitive->addTriangle(triangleAt({c - 1, c - 1, c - 1}, {c + 1, c + 1, c + 1}, {c + 1, c - 1, c}), true));
}

} // namespace

TEST(Mesh, IdentityAndVerticesID)
{
    Mesh mesh("VID7", "bunny");
    EXPECT_EQ(mesh.getType(), IGeometry::MESH);
    EXPECT_EQ(mesh.getVerticesID(), "VID7_vertices");
    mesh.setID("other");
    EXPECT_EQ(mesh.getID(), "other");
    // The vertices ID is derived from the ID once, at construction. A later setID leaves it alone,
    // so that names already referring to the block stay valid.
    EXPECT_EQ(mesh.getVerticesID(), "VID7_vertices");
    mesh.setVerticesID("v");
    mesh.setName("n");
    EXPECT_EQ(mesh.getVerticesID(), "v");
    EXPECT_EQ(mesh.getName(), "n");
}

TEST(Mesh, StreamsAndVerticesBlock)
{
    Mesh mesh("m", "m");
    auto a = boost::make_shared<Stream>("a", 3, false);
    auto b = boost::make_shared<Stream>("b", 3, false);
    // A null stream is stored like any other, and so is a stream added twice. Code that walks the
    // list has to expect both.
    mesh.addStream(boost::shared_ptr<Stream>());
    mesh.addStream(a);
    mesh.addStream(b);
    mesh.addStream(a);
    EXPECT_EQ(mesh.getStream("b"), b);
    EXPECT_EQ(mesh.getStream("B"), nullptr);
    // Only the first match goes: {null, a, b, a} becomes {null, b, a}.
    mesh.removeStream(a);
    EXPECT_EQ(mesh.getStreams(), (std::vector<boost::shared_ptr<Stream>>{nullptr, b, a}));
    // Removal compares pointers, so another stream that merely has the same name removes nothing.
    mesh.removeStream(boost::make_shared<Stream>("b", 3, false));
    EXPECT_EQ(mesh.getStreams().size(), 3u);
    mesh.setStreams({b});
    EXPECT_EQ(mesh.getStreams().size(), 1u);
    mesh.clearStreams();
    EXPECT_TRUE(mesh.getStreams().empty());

    mesh.addVerticesMapping(StreamMapping(POSITION, a, 0));
    // A semantic that is already in the block is ignored and the first stream stays. setVertices
    // below replaces the block as given and does not filter repeats.
    mesh.addVerticesMapping(StreamMapping(POSITION, b, 0));
    mesh.addVerticesMapping(StreamMapping(NORMAL, b, 0));
    ASSERT_EQ(mesh.getVertices().size(), 2u);
    EXPECT_EQ(mesh.getVertices()[0].stream, a);
    mesh.setVertices({StreamMapping(POSITION, a, 0), StreamMapping(POSITION, b, 0)});
    EXPECT_EQ(mesh.getVertices().size(), 2u);
    mesh.clearVertices();
    EXPECT_TRUE(mesh.getVertices().empty());
}

TEST(Mesh, Primitives)
{
    auto mesh = boost::make_shared<Mesh>("m", "m");
    // Unlike a null stream, a null primitive is not stored, so a loop over the primitives does not
    // meet one from this call.
    mesh->addPrimitive(boost::shared_ptr<IMeshPrimitive>());
    EXPECT_EQ(mesh->getPrimitiveCount(), 0u);
    auto p = addPrimitive(mesh);
    EXPECT_EQ(mesh->getPrimitiveCount(), 1u);
    EXPECT_EQ(mesh->getPrimitive(0), p);
    // An index past the end gives null rather than an exception.
    EXPECT_EQ(mesh->getPrimitive(1), nullptr);
    EXPECT_EQ(mesh->getMeshPrimitives().size(), 1u);

    ::testing::internal::CaptureStdout();
    mesh->print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Implement me TriangleMeshPrimitive::print()\n");
}

TEST(MeshBounds, WithoutPrimitivesFromThePositions)
{
    // With neither primitives nor positions the box collapses to the origin instead of staying at
    // infinite or extreme values.
    EXPECT_EQ(Mesh("m", "m").getBVMin(), Eigen::Vector3f(0, 0, 0));
    Mesh empty("m", "m");
    EXPECT_EQ(empty.getBVMax(), Eigen::Vector3f(0, 0, 0));
    EXPECT_EQ(empty.getBVCenter(), Eigen::Vector3f(0, 0, 0));

    auto mesh = meshWithPositions({-1, 0, 2, 3, 4, -2});
    EXPECT_EQ(mesh->getBVMin(), Eigen::Vector3f(-1, 0, -2));
    EXPECT_EQ(mesh->getBVMax(), Eigen::Vector3f(3, 4, 2));
    EXPECT_EQ(mesh->getBVCenter(), Eigen::Vector3f(1, 2, 0));
}

TEST(MeshBounds, StrideShapesThePoints)
{
    // With a stride of 2 the missing z is taken as 0. With a stride of 4 the fourth float, 99 or
    // -99, must be stepped over and not show up in the box.
    for (int stride : {2, 4}) {
        Mesh mesh("m", "m");
        auto s = boost::make_shared<Stream>("p", stride, false);
        s->data = stride == 2 ? std::vector<float>{1, 2, -1, -2} : std::vector<float>{1, 2, 3, 99, -1, -2, -3, -99};
        s->count = 2;
        mesh.addVerticesMapping(StreamMapping(POSITION, s, 0));
        EXPECT_EQ(mesh.getBVMax(), stride == 2 ? Eigen::Vector3f(1, 2, 0) : Eigen::Vector3f(1, 2, 3));
        EXPECT_EQ(mesh.getBVMin(), stride == 2 ? Eigen::Vector3f(-1, -2, 0) : Eigen::Vector3f(-1, -2, -3));
    }
}

// The step is floats / 100000: 300000 floats visit tuples 0, 3, 6, ...;
// 150000 floats are read in full.
TEST(MeshBounds, LargePositionStreamsAreSampled)
{
    for (int tuples : {100000, 50000}) {
        std::vector<float> points(static_cast<std::size_t>(tuples) * 3, 0.0f);
        points[1 * 3] = 50;  // tuple 1: skipped when sampling
        points[3 * 3] = 10;  // tuple 3: always visited
        auto mesh = meshWithPositions(points);
        // Sampling makes the box of a large stream approximate: with 100000 tuples the true
        // maximum of 50 is missed and 10 is reported.
        EXPECT_EQ(mesh->getBVMax().x(), tuples == 100000 ? 10.0f : 50.0f) << tuples;
    }
}

// Positions beyond what data holds are never read.
TEST(MeshBounds, CountBeyondDataStopsTheScan)
{
    auto mesh = meshWithPositions({1, 1, 1, 2, 2, 2});
    // The count now claims 50 tuples while data holds 6 floats, which is 2 tuples, so the scan has
    // to be limited by data as well.
    mesh->getStream("position_stream")->count = 50;
    EXPECT_EQ(mesh->getBVMax(), Eigen::Vector3f(2, 2, 2));
}

TEST(MeshBounds, FromThePrimitivesAndKept)
{
    auto mesh = boost::make_shared<Mesh>("m", "m");
    // The two boxes are [-1, 1] and [1, 3], so the merged one is [-1, 3] with its centre at 1.
    addCube(mesh, 0);
    addCube(mesh, 2);
    EXPECT_EQ(mesh->getBVCenter(), Eigen::Vector3f(1, 1, 1));
    EXPECT_EQ(mesh->getBVMin(), Eigen::Vector3f(-1, -1, -1));
    EXPECT_EQ(mesh->getBVMax(), Eigen::Vector3f(3, 3, 3));
    // The box is worked out at the first query and kept. This cube spans [9, 11], yet the maximum
    // stays 3, so primitives have to be in place before the bounds are first asked for.
    addCube(mesh, 10);
    EXPECT_EQ(mesh->getBVMax(), Eigen::Vector3f(3, 3, 3));
    EXPECT_EQ(mesh->getBVCenter(), Eigen::Vector3f(1, 1, 1));
}

// A primitive that has seen no position has no box; it must not drag the
// mesh's centre to infinity.
TEST(MeshBounds, EmptyPrimitivesContributeNothing)
{
    auto mesh = boost::make_shared<Mesh>("m", "m");
    addPrimitive(mesh);
    addCube(mesh, 2);
    EXPECT_EQ(mesh->getBVCenter(), Eigen::Vector3f(2, 2, 2));
    EXPECT_EQ(mesh->getBVMin(), Eigen::Vector3f(1, 1, 1));

    // A mesh whose only primitive is empty is treated like one without primitives: the positions
    // decide, and the centre's x is (-1 + 3) / 2 = 1.
    auto onlyEmpty = meshWithPositions({-1, 0, 2, 3, 4, -2});
    addPrimitive(onlyEmpty);
    EXPECT_EQ(onlyEmpty->getBVCenter(), Eigen::Vector3f(1, 2, 0));
    EXPECT_TRUE(onlyEmpty->getBVMin().allFinite());
}

// The primitives refer to their mesh without owning it.
TEST(Mesh, MeshAndPrimitivesDoNotKeepEachOtherAlive)
{
    // The weak pointer watches the mesh without prolonging its life, while the shared pointer
    // below deliberately keeps the primitive beyond the scope.
    boost::weak_ptr<Mesh> meshGone;
    boost::shared_ptr<TriangleMeshPrimitive> survivor;
    {
        auto mesh = boost::make_shared<Mesh>("m", "m");
        survivor = addPrimitive(mesh);
        ASSERT_TRUE(survivor->addTriangle(triangleAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), true));
        meshGone = mesh;
    }
    EXPECT_TRUE(meshGone.expired());
    // A primitive that outlived its mesh gives its failure forms.
    EXPECT_EQ(survivor->getCount(), 1u);
    // The indices live in the primitive, so counting still works, but a triangle needs positions
    // that can only be reached through the mesh.
    EXPECT_EQ(survivor->getTriangleAt(0), nullptr);
    EXPECT_TRUE(survivor->getPrimitives().empty());
    EXPECT_FALSE(survivor->addTriangle(triangleAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), true));
    // This must return quietly. The index stream still holds 3 entries afterwards, which also
    // shows that the refused triangle above left nothing behind.
    survivor->recalculateVertexNormals();
    EXPECT_EQ(survivor->getIndexStream().size(), 3u);

    // The other direction: the temporary returned by addPrimitive is gone after the assignment, so
    // the mesh is the sole owner and takes the primitive with it.
    boost::weak_ptr<IMeshPrimitive> primitiveGone;
    {
        auto mesh = boost::make_shared<Mesh>("m", "m");
        primitiveGone = addPrimitive(mesh);
    }
    EXPECT_TRUE(primitiveGone.expired());
}

TEST(MeshClone, OwnStreamsThroughout)
{
    auto mesh = boost::make_shared<Mesh>("VID1", "mesh");
    auto primitive = addPrimitive(mesh);
    // All three corners carry the same normal, which is merged into one entry. That is why the
    // NORMAL stream counts 1 further down while the positions count 3.
    auto a = velmaris::testing::vertexWithNormal(0, 0, 0, 0, 0, 1);
    auto b = velmaris::testing::vertexWithNormal(1, 0, 0, 0, 0, 1);
    auto c = velmaris::testing::vertexWithNormal(0, 1, 0, 0, 0, 1);
    ASSERT_TRUE(primitive->addTriangle(boost::make_shared<Triangle>(a, b, c), true));
    primitive->setMaterialSymbol("red");
    mesh->setName("named");

    auto clone = boost::dynamic_pointer_cast<Mesh>(mesh->clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getID(), "VID1");
    EXPECT_EQ(clone->getName(), "named");
    EXPECT_EQ(clone->getType(), IGeometry::MESH);
    ASSERT_EQ(clone->getStreams().size(), 2u);
    ASSERT_EQ(clone->getPrimitiveCount(), 1u);
    auto clonedPrimitive = boost::dynamic_pointer_cast<TriangleMeshPrimitive>(clone->getPrimitive(0));
    // The material symbol is not carried over; the cloned primitive has the default again.
    EXPECT_EQ(clonedPrimitive->getMaterialSymbol(), "velmaris_material");
    EXPECT_EQ(clonedPrimitive->getIndexStream(), primitive->getIndexStream());

    auto clonedPositions = clone->getStream("position_stream");
    auto clonedNormals = clone->getStream("NORMAL_stream");
    EXPECT_NE(clonedPositions, mesh->getStream("position_stream"));
    // The copied mappings have to point at the copied streams. If one still pointed at a stream of
    // the source, building on the clone would change the original.
    EXPECT_EQ(clone->getVertices()[0].stream, clonedPositions);
    EXPECT_EQ(clonedPrimitive->getStreamMapping()[1].stream, clonedNormals);
    EXPECT_NE(clonedPrimitive->getStreamMapping()[0].stream, primitive->getStreamMapping()[0].stream);

    // Building on the clone leaves the original as it was.
    ASSERT_TRUE(clonedPrimitive->addTriangle(triangleAt({5, 5, 5}, {6, 5, 5}, {5, 6, 5}), true));
    clone->recalculateVertexNormals();
    EXPECT_EQ(mesh->getStream("position_stream")->count, 3);
    EXPECT_EQ(mesh->getStream("NORMAL_stream")->count, 1);
    // Three corners with two indices each, position and normal, give 6 entries.
    EXPECT_EQ(primitive->getIndexStream().size(), 6u);
    // None of the new triangle's corners equals an existing position, so 3 + 3 = 6.
    EXPECT_EQ(clonedPositions->count, 6);
    EXPECT_EQ(clonedPrimitive->getTriangleAt(1)->position0, Eigen::Vector3f(5, 5, 5));
    EXPECT_EQ(mesh->getStreams().size(), 2u);
}

TEST(ConvexMesh, BoundsFromTheHullSource)
{
    // The source spans [-5, 5] and the convex mesh's own cube only [0, 2], so the expected values
    // tell which of the two answered.
    auto source = meshWithPositions({-5, -5, -5, 5, 5, 5});
    auto convex = boost::make_shared<ConvexMesh>("hull", "hull");
    EXPECT_EQ(convex->getType(), IGeometry::CONVEX_MESH);
    EXPECT_EQ(convex->getConvexHullOf(), nullptr);
    addCube(convex, 1);
    convex->setConvexHullOf(source);
    // Passing null does not clear the hull source; the earlier one stays.
    convex->setConvexHullOf(boost::shared_ptr<IGeometry>());
    EXPECT_EQ(convex->getConvexHullOf(), source);
    EXPECT_EQ(convex->getBVMin(), Eigen::Vector3f(-5, -5, -5));
    EXPECT_EQ(convex->getBVMax(), Eigen::Vector3f(5, 5, 5));
    EXPECT_EQ(convex->getBVCenter(), Eigen::Vector3f(0, 0, 0));

    auto clone = boost::dynamic_pointer_cast<ConvexMesh>(convex->clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getType(), IGeometry::CONVEX_MESH);
    // The clone refers to the same hull source instead of a copy, whereas its primitives are its
    // own.
    EXPECT_EQ(clone->getConvexHullOf(), source);
    EXPECT_EQ(clone->getPrimitiveCount(), 1u);

    // Without a hull source: the mesh's own bounds.
    auto own = boost::make_shared<ConvexMesh>("c", "c");
    addCube(own, 1);
    EXPECT_EQ(own->getBVMax(), Eigen::Vector3f(2, 2, 2));
}

// A hull chain that leads back answers with the mesh's own bounds instead of
// recursing without end.
TEST(ConvexMesh, HullCycleEnds)
{
    auto a = boost::make_shared<ConvexMesh>("a", "a");
    auto b = boost::make_shared<ConvexMesh>("b", "b");
    addCube(a, 1);
    addCube(b, 4);
    a->setConvexHullOf(b);
    b->setConvexHullOf(a);
    // The cubes span [0, 2] and [3, 5], so 2 and 5 show that each mesh ends up with its own box
    // and not its partner's.
    EXPECT_EQ(a->getBVMax(), Eigen::Vector3f(2, 2, 2));
    EXPECT_EQ(b->getBVMax(), Eigen::Vector3f(5, 5, 5));
    // Break the cycle so that both are freed.
    a->setConvexHullOf(boost::make_shared<Mesh>("x", "x"));
}
