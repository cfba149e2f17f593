/*
 * Checks what mesh primitives share whatever their kind: type names, index stride, bounds, lookup
 * by semantic and the creation of missing streams. The tests go through OpenPrimitive, which makes
 * the inherited building operations callable from outside. Positions need the most care, because a
 * primitive reaches them in two steps: its own VERTEX mapping gives the place in the index tuple,
 * and the mesh's vertices block gives the stream. Several tests therefore set up only one of these
 * halves and check the result or the logged message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/make_shared.hpp>

#include "support/GeometryFixtures.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::testing::meshWithPositions;
using velmaris::testing::vertexOnly;

namespace {

// The corners of a primitive's box have this type, while its centre is an Eigen vector, hence the
// two kinds of expected value below.
typedef velmaris::core::utils::Vector<float, 3> UVec;

const char* const noVertex = " [ERROR] Found a TriangleMeshPrimitive with no VERTEX stream mapping.";

// Opens the operations the primitive kinds use to build themselves.
class OpenPrimitive : public TriangleMeshPrimitive {
public:
    using TriangleMeshPrimitive::TriangleMeshPrimitive;
    using MeshPrimitiveBase::calculateIndexStreamStride;
    using MeshPrimitiveBase::getStreamBySemantic;
    using MeshPrimitiveBase::getStreamMappingIndexForSemantic;
    using MeshPrimitiveBase::getStreamMappingOffsetForSemantic;
    using MeshPrimitiveBase::validateStreamStateForVertexElement;
};

// The trailing parentheses in the array allocation zero the floats, so an element has defined
// values even though these tests look only at its semantic and size.
boost::shared_ptr<VertexElement> element(StreamSemantic semantic, int size)
{
    auto e = boost::make_shared<VertexElement>();
    e->semantic = semantic;
    e->size = size;
    e->values = new float[size]();
    return e;
}

// Each call makes a fresh, empty stream, so two mappings never share one and can be told apart by
// pointer.
StreamMapping mapping(StreamSemantic semantic, int offset)
{
    return StreamMapping(semantic, boost::make_shared<Stream>("s", 3, false), offset);
}

} // namespace

TEST(IMeshPrimitive, TypeNames)
{
    // The values are plain integers so that 0 and 9, which lie outside the named types, can be
    // passed too. They give a different name from 8.
    const struct {
        int value;
        const char* name;
    } cases[] = {{1, "Triangles"},     {2, "Polygons"},      {3, "Lines"},           {4, "Line Strips"},
                 {5, "Poly lists"},    {6, "Triangle Fans"}, {7, "Triangle Strips"}, {8, "Invalid"},
                 {0, "Invalid2"},      {9, "Invalid2"}};
    for (const auto& c : cases)
        EXPECT_EQ(IMeshPrimitive::typeToString(static_cast<IMeshPrimitive::Type>(c.value)), c.name) << c.value;
}

TEST(MeshPrimitiveBase, DefaultsAndStride)
{
    auto mesh = boost::make_shared<Mesh>("m", "m");
    OpenPrimitive none(mesh, {});
    EXPECT_EQ(none.getType(), IMeshPrimitive::TRIANGLES);
    EXPECT_EQ(none.getMaterialSymbol(), "velmaris_material");
    none.setMaterialSymbol("steel");
    EXPECT_EQ(none.getMaterialSymbol(), "steel");
    EXPECT_EQ(none.getIndexStreamStride(), 0);

    // The stride is the highest offset plus one, not the number of mappings. VERTEX and NORMAL
    // share offset 0 here and TEXCOORD uses 1, so three mappings give a stride of 2.
    OpenPrimitive shared(mesh, {mapping(VERTEX, 0), mapping(NORMAL, 0), mapping(TEXCOORD, 1)});
    EXPECT_EQ(shared.calculateIndexStreamStride(), 2);
    OpenPrimitive three(mesh, {mapping(VERTEX, 0), mapping(NORMAL, 1), mapping(TEXCOORD, 2)});
    EXPECT_EQ(three.getIndexStreamStride(), 3);
}

TEST(MeshPrimitiveBase, BoundsOfTheReferencedPositions)
{
    // The fourth position, (100, 100, 100), is in the stream but no index names it, so it must not
    // widen the box. The centre follows from the other three: y is (0 + 5) / 2 = 2.5 and z is (0 +
    // 3) / 2 = 1.5.
    auto mesh = meshWithPositions({0, 0, 0, 1, 2, 3, -1, 5, 0, 100, 100, 100});
    OpenPrimitive p(mesh, vertexOnly(mesh), {0, 1, 2, 2, 1, 0});
    EXPECT_EQ(p.getBVMin(), UVec(-1, 0, 0));
    EXPECT_EQ(p.getBVMax(), UVec(1, 5, 3));
    EXPECT_EQ(p.getBVCenter(), Eigen::Vector3f(0, 2.5f, 1.5f));
}

// An index past the position stream's end names no position.
TEST(MeshPrimitiveBase, IndicesPastTheStreamAreSkipped)
{
    // Two positions make 0 and 1 the valid indices. Index 2 is the first one past the end, and
    // 4000000000 would turn negative if it were narrowed to a signed 32-bit integer.
    auto mesh = meshWithPositions({1, 1, 1, 2, 2, 2});
    OpenPrimitive p(mesh, vertexOnly(mesh), {0, 1, 2, 4000000000u});
    EXPECT_EQ(p.getBVMax(), UVec(2, 2, 2));
    EXPECT_EQ(p.getBVMin(), UVec(1, 1, 1));
}

TEST(MeshPrimitiveBase, WithoutPositionsTheInitialBoundsStay)
{
    velmaris::testing::LogRecorder log("SceneManager.log");
    auto mesh = boost::make_shared<Mesh>("m", "m");
    OpenPrimitive p(mesh, {});
    EXPECT_TRUE(log.contains("[WARN] could not calculate min/max for MeshPrimitive. No Position semantic."));
    // The untouched box is inverted, with its minimum above its maximum, so that the first
    // position would replace both corners.
    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(p.getBVMin(), UVec(largest, largest, largest));
    EXPECT_EQ(p.getBVMax(), UVec(-largest, -largest, -largest));
    // Halving the sum of the corners would give 0. Negative infinity fits a centre taken from
    // their difference, because -largest - largest overflows a float. Code that merges boxes has
    // to leave such a primitive out.
    const Eigen::Vector3f centre = p.getBVCenter();
    EXPECT_TRUE(std::isinf(centre.x()) && centre.x() < 0);
}

TEST(MeshPrimitiveBase, WhereASemanticsIndexLies)
{
    velmaris::testing::LogRecorder log("SceneManager.log");
    auto mesh = meshWithPositions({0, 0, 0});
    OpenPrimitive p(mesh, {mapping(VERTEX, 0), mapping(NORMAL, 1)});
    // Drops whatever construction logged, so that the check for an empty log covers the lookups
    // alone.
    log.clear();
    EXPECT_EQ(p.getStreamMappingOffsetForSemantic(NORMAL), 1);
    // POSITION is not mapped by the primitive itself; the lookup answers with the place of the
    // VERTEX mapping.
    EXPECT_EQ(p.getStreamMappingOffsetForSemantic(POSITION), 0);
    EXPECT_EQ(p.getStreamMappingOffsetForSemantic(TANGENT), -1);
    EXPECT_EQ(p.getStreamMappingIndexForSemantic(NORMAL), 1);
    EXPECT_EQ(p.getStreamMappingIndexForSemantic(POSITION), 0);
    EXPECT_TRUE(log.messages().empty());
    // The stream comes from the mesh's vertices block, not from the stream held by the VERTEX
    // mapping.
    EXPECT_EQ(p.getStreamBySemantic(POSITION), mesh->getStream("position_stream"));
    EXPECT_EQ(p.getStreamBySemantic(NORMAL), p.getStreamMapping()[1].stream);
    EXPECT_EQ(p.getStreamBySemantic(COLOR), nullptr);

    OpenPrimitive none(mesh, {});
    EXPECT_EQ(none.getStreamMappingOffsetForSemantic(POSITION), -1);
    EXPECT_EQ(log.count(noVertex), 1u);
    // A missing VERTEX mapping is logged only when a position is asked for. The NORMAL lookup
    // below adds no message, so the total goes from 1 to 2.
    OpenPrimitive noVertexMapping(mesh, {mapping(NORMAL, 0)});
    EXPECT_EQ(noVertexMapping.getStreamMappingIndexForSemantic(POSITION), -1);
    EXPECT_EQ(noVertexMapping.getStreamMappingOffsetForSemantic(NORMAL), 0);
    EXPECT_EQ(log.count(noVertex), 2u);
}

TEST(MeshPrimitiveBase, ValidationCreatesMissingStreams)
{
    auto mesh = boost::make_shared<Mesh>("VID3", "m");
    OpenPrimitive p(mesh, {});
    // One call on an empty mesh has to create three things: the position stream, its entry in the
    // mesh's vertices block and the primitive's VERTEX mapping.
    boost::shared_ptr<Stream> positions = p.validateStreamStateForVertexElement(element(POSITION, 3), true);
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->name, "position_stream");
    EXPECT_EQ(positions->stride, 3);
    // The second argument asks for equal values to be merged, so it arrives inverted in
    // keepDuplicates: true gives false here, and false gives true for the texture coordinates
    // below.
    EXPECT_FALSE(positions->keepDuplicates);
    EXPECT_EQ(mesh->getStreams(), (std::vector<boost::shared_ptr<Stream>>{positions}));
    ASSERT_EQ(mesh->getVertices().size(), 1u);
    EXPECT_EQ(mesh->getVertices()[0].semantic, POSITION);
    ASSERT_EQ(p.getStreamMapping().size(), 1u);
    EXPECT_EQ(p.getStreamMapping()[0].semantic, VERTEX);
    EXPECT_EQ(p.getStreamMapping()[0].offset, 0);
    // The stream in a VERTEX mapping carries the mesh's vertices ID as its name; the positions
    // themselves are in position_stream.
    EXPECT_EQ(p.getStreamMapping()[0].stream->name, "VID3_vertices");

    boost::shared_ptr<Stream> normals = p.validateStreamStateForVertexElement(element(NORMAL, 3), true);
    EXPECT_EQ(normals->name, "NORMAL_stream");
    ASSERT_EQ(p.getStreamMapping().size(), 2u);
    // A new semantic takes the next free offset, so each one added widens the index tuple by one:
    // 0 for VERTEX, 1 for NORMAL, 2 for TEXCOORD1.
    EXPECT_EQ(p.getStreamMapping()[1].offset, 1);
    boost::shared_ptr<Stream> uv = p.validateStreamStateForVertexElement(element(TEXCOORD1, 2), false);
    EXPECT_EQ(uv->name, "TEXCOORD1_stream");
    EXPECT_TRUE(uv->keepDuplicates);
    EXPECT_EQ(p.getStreamMapping()[2].offset, 2);

    // Asking again for a known semantic returns the existing stream, and a null element returns
    // null. Neither adds a stream or a mapping, as the two counts below confirm.
    EXPECT_EQ(p.validateStreamStateForVertexElement(element(POSITION, 3), true), positions);
    EXPECT_EQ(p.validateStreamStateForVertexElement(boost::shared_ptr<VertexElement>(), true), nullptr);
    EXPECT_EQ(mesh->getStreams().size(), 3u);
    EXPECT_EQ(p.getStreamMapping().size(), 3u);
}

// A vertices block without a position mapping: nothing to create positions in.
TEST(MeshPrimitiveBase, ValidationOfAPositionAgainstAForeignVerticesBlock)
{
    auto mesh = boost::make_shared<Mesh>("m", "m");
    mesh->addVerticesMapping(mapping(NORMAL, 0));
    OpenPrimitive p(mesh, {});
    // The vertices block is already in use, so it is not filled in with a position and the call
    // yields null. The VERTEX mapping is added to the primitive all the same.
    EXPECT_EQ(p.validateStreamStateForVertexElement(element(POSITION, 3), true), nullptr);
    EXPECT_TRUE(mesh->getStreams().empty());
    ASSERT_EQ(p.getStreamMapping().size(), 1u);
    EXPECT_EQ(p.getStreamMapping()[0].semantic, VERTEX);
}
