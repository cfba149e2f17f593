/*
 * Checks how TriangleMeshPrimitive turns triangles into mesh data and back. Adding a triangle
 * writes corner values into the mesh's streams, extends the primitive's interleaved index stream
 * and grows its bounding box; reading one follows those indices through the stream mappings to the
 * values. Mesh and primitive share the streams, so the tests look at either side after a call, and
 * refused triangles are compared with a Snapshot taken just before. Later tests recalculate
 * normals, into the mesh's vertices block or the primitive's own NORMAL mapping, and finish with
 * cloning and subdivision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <boost/make_shared.hpp>

#include "support/GeometryFixtures.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::testing::meshWithPositions;
using velmaris::testing::triangleAt;
using velmaris::testing::triangleOf;
using velmaris::testing::vertexAt;
using velmaris::testing::vertexOnly;
using velmaris::testing::vertexWithNormal;

namespace {

typedef velmaris::core::utils::Vector<float, 3> UVec;

struct Built {
    boost::shared_ptr<Mesh> mesh;
    boost::shared_ptr<TriangleMeshPrimitive> primitive;
};

// Neither side has streams or mappings yet, so the first addTriangle has to create them. The
// primitive is registered with the mesh so that mesh-level calls such as recalculateVertexNormals
// and subDivide reach it.
Built emptyMesh()
{
    Built b;
    b.mesh = boost::make_shared<Mesh>("VID1", "mesh");
    b.primitive = boost::make_shared<TriangleMeshPrimitive>(b.mesh, std::vector<StreamMapping>());
    b.mesh->addPrimitive(b.primitive);
    return b;
}

// The positions differ but the normal is the same at each corner, so folding streams end up with 3
// positions and 1 normal, while streams that keep duplicates gain 3 of both per call.
boost::shared_ptr<Triangle> withNormals(float z)
{
    return triangleOf(vertexWithNormal(0, 0, z, 0, 0, 1), vertexWithNormal(1, 0, z, 0, 0, 1),
                      vertexWithNormal(0, 1, z, 0, 0, 1));
}

std::vector<float> normalAt(const boost::shared_ptr<Stream>& s, int i)
{
    return std::vector<float>(s->data.begin() + 3 * i, s->data.begin() + 3 * i + 3);
}

// Normalising in single precision may leave the last bit off.
::testing::AssertionResult near(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // The loop runs over the expected values, so a result that is too short fails. Writing the
    // test as !(difference <= 1e-6) makes NaN fail too, since comparisons with NaN are false.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (i >= actual.size() || !(std::fabs(actual[i] - expected[i]) <= 1e-6f))
            return ::testing::AssertionFailure() << "component " << i << ": "
                                                 << (i < actual.size() ? actual[i] : NAN) << " for " << expected[i];
    return ::testing::AssertionSuccess();
}

// Everything a refused face must leave as it was.
struct Snapshot {
    // The streams are copied as pointers, so one that grows in place would still compare equal.
    // Their float counts are therefore recorded separately, in the same order as the pointers.
    explicit Snapshot(const Built& b)
        : streams(b.mesh->getStreams()),
          vertices(b.mesh->getVertices().size()),
          mappings(b.primitive->getStreamMapping().size()),
          indices(b.primitive->getIndexStream()),
          bvMin(b.primitive->getBVMin()),
          bvMax(b.primitive->getBVMax())
    {
        for (const auto& s : streams)
            floats.push_back(s->data.size());
    }
    void expectSame(const Built& b) const
    {
        EXPECT_EQ(b.mesh->getStreams(), streams);
        EXPECT_EQ(b.mesh->getVertices().size(), vertices);
        EXPECT_EQ(b.primitive->getStreamMapping().size(), mappings);
        EXPECT_EQ(b.primitive->getIndexStream(), indices);
        EXPECT_EQ(b.primitive->getBVMin(), bvMin);
        EXPECT_EQ(b.primitive->getBVMax(), bvMax);
        for (std::size_t i = 0; i < streams.size(); ++i)
            EXPECT_EQ(streams[i]->data.size(), floats[i]) << streams[i]->name;
    }
    std::vector<boost::shared_ptr<Stream>> streams;
    std::size_t vertices, mappings;
    std::vector<unsigned int> indices;
    UVec bvMin, bvMax;
    std::vector<std::size_t> floats;
};

} // namespace

TEST(TriangleMeshPrimitive, CountFromTheIndexStream)
{
    auto mesh = meshWithPositions({0, 0, 0});
    const auto one = vertexOnly(mesh);
    auto three = one;
    three.push_back(StreamMapping(NORMAL, boost::make_shared<Stream>("n", 3, false), 1));
    three.push_back(StreamMapping(TEXCOORD, boost::make_shared<Stream>("t", 2, false), 2));
    // The count is the number of entries divided by 3 corners times the entries per corner,
    // rounded down: 10 / 3 gives 3, 18 / (3 * 3) gives 2 and 2 / 3 gives 0. Without mappings the
    // count is 0 rather than a division by zero.
    const struct {
        std::vector<StreamMapping> mappings;
        std::size_t entries;
        unsigned int count;
    } cases[] = {{one, 9, 3}, {one, 10, 3}, {three, 18, 2}, {one, 0, 0}, {{}, 9, 0}, {one, 2, 0}};
    for (const auto& c : cases) {
        TriangleMeshPrimitive p(mesh, c.mappings, std::vector<unsigned int>(c.entries, 0u));
        EXPECT_EQ(p.getCount(), c.count) << c.entries << " entries, " << c.mappings.size() << " mappings";
    }
    EXPECT_EQ(TriangleMeshPrimitive(mesh, one).getType(), IMeshPrimitive::TRIANGLES);
}

TEST(TriangleMeshPrimitive, AddTriangleBuildsStreamsAndMappings)
{
    Built b = emptyMesh();
    ASSERT_TRUE(b.primitive->addTriangle(withNormals(2), true));
    auto positions = b.mesh->getStream("position_stream");
    auto normals = b.mesh->getStream("NORMAL_stream");
    ASSERT_TRUE(positions && normals);
    EXPECT_EQ(b.mesh->getVertices().size(), 1u);
    const auto& m = b.primitive->getStreamMapping();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].semantic, VERTEX);
    EXPECT_EQ(m[1].semantic, NORMAL);
    EXPECT_EQ(m[1].offset, 1);
    // Entries alternate between position and normal, giving the corner pairs (0,0), (1,0) and
    // (2,0). The second number stays 0 because the three equal normals fold into one.
    EXPECT_EQ(b.primitive->getIndexStream(), (std::vector<unsigned int>{0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(b.primitive->getCount(), 1u);
    EXPECT_EQ(b.primitive->getBVMin(), UVec(0, 0, 2));
    EXPECT_EQ(b.primitive->getBVMax(), UVec(1, 1, 2));
    EXPECT_EQ(positions->count, 3);
    EXPECT_EQ(normals->count, 1);

    // The same triangle again finds its values already in the streams. Only the index stream
    // grows, from 6 to 12 entries, and 12 / (3 * 2) gives a count of 2.
    ASSERT_TRUE(b.primitive->addTriangle(withNormals(2), true));
    EXPECT_EQ(positions->count, 3);
    EXPECT_EQ(normals->count, 1);
    EXPECT_EQ(b.primitive->getIndexStream(), (std::vector<unsigned int>{0, 0, 1, 0, 2, 0, 0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(b.primitive->getCount(), 2u);
}

// Streams that keep duplicates use their own slot, as folding ones do, so
// that reading the triangle back gives the values that went in.
TEST(TriangleMeshPrimitive, KeptDuplicatesReadBackThroughTheirOwnSlot)
{
    Built b = emptyMesh();
    ASSERT_TRUE(b.primitive->addTriangle(withNormals(0), false));
    ASSERT_TRUE(b.primitive->addTriangle(withNormals(0), false));
    EXPECT_EQ(b.mesh->getStream("position_stream")->count, 6);
    EXPECT_EQ(b.primitive->getIndexStream(), (std::vector<unsigned int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    // Triangle 1 starts at entry 6 and its corner 2 at entry 10, which holds 5. Slot 5 is the
    // third position stored by the second call.
    EXPECT_EQ(b.primitive->getTriangleAt(1)->vertex2->getPositionVector(), Eigen::Vector3f(0, 1, 0));
}

TEST(TriangleMeshPrimitive, RefusedTrianglesChangeNothing)
{
    Built b = emptyMesh();
    auto flat = boost::make_shared<Vertex>();
    flat->setPosition(1, 1);

    // The first triangle of an empty mesh: validation already made streams.
    {
        Snapshot before(b);
        auto badNormal = vertexAt(0, 1, 0);
        badNormal->setNormal(0, 0, 1);
        // setNormal with three numbers gives a size of 3, so the wrong size is set by hand. It
        // sits on the last corner, after two corners in good order, so whatever was prepared for
        // those has to be undone.
        badNormal->getNormal()->size = 2;
        EXPECT_FALSE(b.primitive->addTriangle(
            triangleOf(vertexWithNormal(0, 0, 0, 0, 0, 1), vertexWithNormal(1, 0, 0, 0, 0, 1), badNormal), true));
        before.expectSame(b);
        EXPECT_TRUE(b.mesh->getStreams().empty());
    }

    ASSERT_TRUE(b.primitive->addTriangle(triangleAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), true));
    // Coordinates of 5 and 6 lie outside the present box, which ends at 1, so a box that grew
    // before the refusal would be noticed. In the last case the first corner brings a NORMAL the
    // primitive has no mapping for yet, and only the third corner is bad.
    const struct {
        const char* what;
        boost::shared_ptr<Triangle> triangle;
    } cases[] = {
        {"empty", boost::shared_ptr<Triangle>()},
        {"2-value position", triangleOf(vertexAt(5, 5, 5), vertexAt(6, 5, 5), flat)},
        {"empty corner", triangleOf(vertexAt(5, 5, 5), boost::shared_ptr<Vertex>(), vertexAt(6, 6, 6))},
        {"new semantic, then a bad size",
         triangleOf(vertexWithNormal(5, 5, 5, 1, 0, 0), vertexAt(6, 5, 5), flat)},
    };
    for (const auto& c : cases) {
        Snapshot before(b);
        EXPECT_FALSE(b.primitive->addTriangle(c.triangle, true)) << c.what;
        before.expectSame(b);
    }
}

// A vertices block without positions: validation adds a VERTEX mapping before
// it finds that no position stream can be made.
TEST(TriangleMeshPrimitive, RefusedAgainstAVerticesBlockWithoutPositions)
{
    auto mesh = boost::make_shared<Mesh>("m", "m");
    mesh->addVerticesMapping(StreamMapping(NORMAL, boost::make_shared<Stream>("n", 3, false), 0));
    Built b{mesh, boost::make_shared<TriangleMeshPrimitive>(mesh, std::vector<StreamMapping>())};
    mesh->addPrimitive(b.primitive);
    Snapshot before(b);
    EXPECT_FALSE(b.primitive->addTriangle(triangleAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), true));
    before.expectSame(b);
    EXPECT_TRUE(b.primitive->getStreamMapping().empty());
}

TEST(TriangleMeshPrimitive, WithoutAVertexMappingNothingIsStored)
{
    velmaris::testing::LogRecorder log("SceneManager.log");
    auto mesh = meshWithPositions({0, 0, 0});
    // The mesh has positions in its vertices block while the primitive has no mappings. In
    // emptyMesh both are missing and addTriangle creates them; here the triangle is refused.
    Built b{mesh, boost::make_shared<TriangleMeshPrimitive>(mesh, std::vector<StreamMapping>())};
    mesh->addPrimitive(b.primitive);
    Snapshot before(b);
    EXPECT_FALSE(b.primitive->addTriangle(withNormals(0), true));
    before.expectSame(b);
    EXPECT_TRUE(log.contains(" [ERROR] Found a TriangleMeshPrimitive with no VERTEX stream mapping."));
    EXPECT_TRUE(log.contains(" [ERROR] Invalid stream mapping index for this vertex semantic."));
    EXPECT_EQ(mesh->getStream("position_stream")->count, 1);
}

TEST(TriangleMeshPrimitive, UnpacksTrianglesFromAllInputs)
{
    Built b = emptyMesh();
    auto colour = boost::make_shared<Stream>("colour", 4, false);
    // Three colours of four floats each. Colour i belongs to position i, because the stream joins
    // the vertices block and is read through the VERTEX index.
    colour->data = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    colour->count = 3;
    auto corner = [](float x, float y) {
        auto v = vertexWithNormal(x, y, 0, 0, 0, 1);
        v->setTextCoord(0, x, y);
        return v;
    };
    ASSERT_TRUE(b.primitive->addTriangle(triangleOf(corner(0, 0), corner(1, 0), corner(0, 1)), true));
    b.mesh->addVerticesMapping(StreamMapping(COLOR, colour, 0));

    EXPECT_EQ(b.primitive->getTriangleAt(1), nullptr);
    auto t = b.primitive->getTriangleAt(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->position1, Eigen::Vector3f(1, 0, 0));
    auto v1 = t->getVertexAt(1);
    // Values an element lacks are filled from (0, 0, 0, 1), so the texture coordinate (1, 0) comes
    // back as (1, 0, 0, 1). The colour of corner 1 is floats 4 to 7 of its stream.
    EXPECT_EQ(v1->getNormal()->toEigenVector(), Eigen::Vector4f(0, 0, 1, 1));
    EXPECT_EQ(v1->getTexCoord(0)->toEigenVector(), Eigen::Vector4f(1, 0, 0, 1));
    EXPECT_EQ(v1->getColor()->toEigenVector(), Eigen::Vector4f(0, 1, 0, 1));
    EXPECT_EQ(b.primitive->getPrimitives().size(), 1u);
    EXPECT_EQ(b.primitive->getPrimitiveAt(0)->getFaceNormal(), Eigen::Vector3f(0, 0, 1));
}

TEST(TriangleMeshPrimitive, PositionsComeFromTheVerticesBlockOnly)
{
    auto mesh = meshWithPositions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    auto mappings = vertexOnly(mesh);
    auto elsewhere = boost::make_shared<Stream>("elsewhere", 3, false);
    elsewhere->data = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    elsewhere->count = 3;
    // The indices are valid in both streams, so taking positions from the wrong one would give (9,
    // 9, 9) instead of an empty result.
    mappings.push_back(StreamMapping(POSITION, elsewhere, 1));
    TriangleMeshPrimitive p(mesh, mappings, {0, 0, 1, 1, 2, 2});
    auto t = p.getTriangleAt(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->position1, Eigen::Vector3f(1, 0, 0));
}

// Indices past a stream's end never read out of bounds.
TEST(TriangleMeshPrimitive, IndicesPastAStreamGiveTheFailureForm)
{
    auto mesh = meshWithPositions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    TriangleMeshPrimitive p(mesh, vertexOnly(mesh), {0, 1, 2, 0, 1, 3});
    EXPECT_TRUE(p.getTriangleAt(0));
    EXPECT_EQ(p.getTriangleAt(1), nullptr);
    // One unreadable triangle empties the whole list, although triangle 0 can be read by itself.
    EXPECT_TRUE(p.getPrimitives().empty());
    p.recalculateVertexNormals(); // the unreadable triangle adds nothing
    auto normals = mesh->getStream("VM_Calculated_Normals");
    ASSERT_TRUE(normals);
    EXPECT_EQ(normalAt(normals, 0), (std::vector<float>{0, 0, 1}));

    auto mappings = vertexOnly(mesh);
    auto shortNormals = boost::make_shared<Stream>("n", 3, false);
    shortNormals->data = {0, 0, 1};
    mappings.push_back(StreamMapping(NORMAL, shortNormals, 1));
    // All three position indices are valid. The pair (2, 7) fails on its normal, since the stream
    // holds one normal and number 7 would start at float 21.
    TriangleMeshPrimitive q(mesh, mappings, {0, 0, 1, 0, 2, 7});
    EXPECT_EQ(q.getTriangleAt(0), nullptr);
}

TEST(TriangleMeshPrimitiveNormals, UnitSquareInTheVerticesBlock)
{
    auto mesh = meshWithPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5});
    auto p = boost::make_shared<TriangleMeshPrimitive>(mesh, vertexOnly(mesh),
                                                       std::vector<unsigned int>{0, 1, 2, 0, 2, 3});
    mesh->addPrimitive(p);
    mesh->recalculateVertexNormals();
    auto normals = mesh->getStream("VM_Calculated_Normals");
    ASSERT_TRUE(normals);
    EXPECT_EQ(normals->stride, 3);
    EXPECT_FALSE(normals->keepDuplicates);
    // Normal i belongs to position i here, so the four equal normals are not folded although the
    // stream is marked as folding: 5 positions give 5 normals and 15 floats.
    EXPECT_EQ(normals->count, 5);
    ASSERT_EQ(normals->data.size(), 15u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(normalAt(normals, i), {0, 0, 1})) << i;
    // Position 4 is used by no triangle: zero, not NaN.
    EXPECT_EQ(normalAt(normals, 4), (std::vector<float>{0, 0, 0}));
    ASSERT_EQ(mesh->getVertices().size(), 2u);
    EXPECT_EQ(mesh->getVertices()[1].semantic, NORMAL);

    // A second run replaces the data of the same stream.
    mesh->getStream("position_stream")->data[2] = 0.0f;
    // Overwrites the stream with values that are no valid result, so the checks below fail if the
    // second run leaves the data alone.
    normals->data.assign(15, 7.0f);
    mesh->recalculateVertexNormals();
    EXPECT_EQ(mesh->getStreams().size(), 2u);
    EXPECT_EQ(mesh->getStream("VM_Calculated_Normals"), normals);
    EXPECT_TRUE(near(normalAt(normals, 2), {0, 0, 1}));
    EXPECT_EQ(normals->count, 5);
}

TEST(TriangleMeshPrimitiveNormals, SmoothAcrossFacesWeightedByTheirCornerAngle)
{
    // Two faces meeting at an edge: one facing +z, one facing +x.
    auto mesh = meshWithPositions({0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
    auto p = boost::make_shared<TriangleMeshPrimitive>(mesh, vertexOnly(mesh),
                                                       std::vector<unsigned int>{0, 2, 1, 0, 1, 3});
    mesh->addPrimitive(p);
    p->recalculateVertexNormals();
    auto normals = mesh->getStream("VM_Calculated_Normals");
    // Positions 0 and 1 lie on the shared edge. Both faces meet position 0 with 90 degrees and
    // position 1 with 45, so their weights are equal each time and (1, 0, 1) normalises to (h, 0,
    // h). Positions 2 and 3 belong to one face each and keep its normal.
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_TRUE(near(normalAt(normals, 0), {h, 0, h}));
    EXPECT_TRUE(near(normalAt(normals, 1), {h, 0, h}));
    EXPECT_TRUE(near(normalAt(normals, 2), {0, 0, 1}));
    EXPECT_TRUE(near(normalAt(normals, 3), {1, 0, 0}));
}

TEST(TriangleMeshPrimitiveNormals, OwnNormalMappingGetsAFoldedStream)
{
    Built b = emptyMesh();
    auto tilted = [](float x, float y) { return vertexWithNormal(x, y, 0, 1, 0, 0); };
    ASSERT_TRUE(b.primitive->addTriangle(triangleOf(tilted(0, 0), tilted(1, 0), tilted(1, 1)), false));
    ASSERT_TRUE(b.primitive->addTriangle(triangleOf(tilted(0, 0), tilted(1, 1), tilted(0, 1)), false));
    auto old = b.mesh->getStream("NORMAL_stream");
    ASSERT_EQ(old->count, 6);
    b.mesh->recalculateVertexNormals();

    auto fresh = b.mesh->getStream("NORMAL_stream");
    ASSERT_TRUE(fresh);
    // Holding old keeps its memory in use, so the new stream cannot happen to get the same address
    // and comparing the pointers is meaningful.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(b.mesh->getStreams().size(), 2u);
    EXPECT_FALSE(fresh->keepDuplicates);
    ASSERT_EQ(fresh->count, 1);
    EXPECT_TRUE(near(fresh->data, {0, 0, 1}));
    EXPECT_EQ(b.primitive->getStreamMapping()[1].stream, fresh);
    // Odd entries are the normal half of each pair. After folding they all have to point at entry
    // 0, as the former indices 1 to 5 would be past the end.
    for (std::size_t i = 1; i < b.primitive->getIndexStream().size(); i += 2)
        EXPECT_EQ(b.primitive->getIndexStream()[i], 0u);
    EXPECT_EQ(b.primitive->getTriangleAt(1)->vertex2->getNormal()->toEigenVector()[3], 1.0f);
}

TEST(TriangleMeshPrimitive, PrintCloneAndSubdivision)
{
    Built b = emptyMesh();
    ASSERT_TRUE(b.primitive->addTriangle(withNormals(0), true));
    b.primitive->setMaterialSymbol("gold");
    ::testing::internal::CaptureStdout();
    b.primitive->print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Implement me TriangleMeshPrimitive::print()\n");

    auto other = boost::make_shared<Mesh>("other", "other");
    auto clone = boost::dynamic_pointer_cast<TriangleMeshPrimitive>(b.primitive->clone(other));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getMaterialSymbol(), "velmaris_material");
    EXPECT_EQ(clone->getIndexStream(), b.primitive->getIndexStream());
    ASSERT_EQ(clone->getStreamMapping().size(), 2u);
    // The clone works on another mesh but shares the stream objects themselves, so a change to
    // their data is seen through both primitives.
    EXPECT_EQ(clone->getStreamMapping()[1].stream, b.primitive->getStreamMapping()[1].stream);
    EXPECT_EQ(b.primitive->clone(boost::shared_ptr<Mesh>()), nullptr);

    // Subdivision rebuilds the primitive (tests/scene/Subdivide_test.cpp).
    b.mesh->subDivide(boost::shared_ptr<Controller>());
    EXPECT_EQ(b.primitive->getCount(), 4u);
    EXPECT_EQ(b.mesh->getStreams().size(), 2u);
}
