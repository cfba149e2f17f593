/*
 * Checks primitives whose faces may have any number of corners. Such a primitive keeps two arrays:
 * the index stream with one tuple per corner, and the polygon stream with pairs of corner count
 * and first corner. Reading a polygon goes from its pair to the index tuples and on to the mesh's
 * streams, while addPolygon writes the same path in reverse. The tests cover both directions,
 * input that must be refused without a trace, pairs that do not fit the index stream, and cloning.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/GeometryFixtures.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Polygon.h"
#include "scene/geometry/PolygonMeshPrimitive.h"

using namespace velmaris::scene;
using velmaris::testing::meshWithPositions;
using velmaris::testing::vertexAt;
using velmaris::testing::vertexOnly;
using velmaris::testing::vertexWithNormal;

namespace {

// The corners are added in the order given, and that order is what ends up in the index stream.
boost::shared_ptr<Polygon> polygonOf(std::initializer_list<boost::shared_ptr<Vertex>> corners)
{
    auto p = boost::make_shared<Polygon>();
    for (const auto& c : corners)
        p->addVertex(c);
    return p;
}

boost::shared_ptr<Polygon> square(float z)
{
    return polygonOf({vertexAt(0, 0, z), vertexAt(1, 0, z), vertexAt(1, 1, z), vertexAt(0, 1, z)});
}

} // namespace

TEST(PolygonMeshPrimitive, FromAPolygonStream)
{
    auto mesh = meshWithPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // The pairs read as 4 corners from corner 0 and 3 corners from corner 4, which together use up
    // the 7 indices.
    PolygonMeshPrimitive p(mesh, vertexOnly(mesh), {0, 1, 2, 3, 0, 2, 3}, {4, 0, 3, 4});
    EXPECT_EQ(p.getType(), IMeshPrimitive::POLYGONS);
    EXPECT_EQ(p.getCount(), 2u);
    // The constructor counts the corners left after splitting into triangles, 3 × (4 - 2) + 3 × (3
    // - 2) = 9, and not the 7 stored ones. For {1, 0, 5, 0, 7} below it is -3 + 9 = 6, as the last
    // 7 has no partner and is ignored.
    EXPECT_EQ(p.getTotalVertexCount(), 9);
    EXPECT_EQ(p.getPolygonStream(), (std::vector<std::uint32_t>{4, 0, 3, 4}));
    EXPECT_EQ(p.getPolygonAt(2), nullptr);
    // Only a VERTEX mapping: the corners carry no elements yet.
    auto second = p.getPolygonAt(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getVertexCount(), 3u);
    EXPECT_EQ(second->getVertexAt(0)->getElementCount(), 0u);
    EXPECT_EQ(p.getPrimitives().size(), 2u);
    EXPECT_TRUE(p.getPrimitiveAt(0));

    // 32-bit arithmetic of 3 × (n - 2), below two corners included.
    EXPECT_EQ(PolygonMeshPrimitive(mesh, vertexOnly(mesh), {}, {1, 0, 5, 0, 7}).getTotalVertexCount(), 6);
    EXPECT_EQ(PolygonMeshPrimitive(mesh, vertexOnly(mesh), {}, {}).getCount(), 0u);
}

TEST(PolygonMeshPrimitive, AddPolygonCountsCorners)
{
    auto mesh = boost::make_shared<Mesh>("VID2", "m");
    auto p = boost::make_shared<PolygonMeshPrimitive>(mesh, std::vector<StreamMapping>());
    mesh->addPrimitive(p);
    EXPECT_FALSE(p->addPolygon(boost::shared_ptr<Polygon>(), true));
    ASSERT_TRUE(p->addPolygon(square(0), true));
    ASSERT_TRUE(p->addPolygon(polygonOf({vertexAt(1, 0, 0), vertexAt(2, 0, 0), vertexAt(1, 1, 0)}), true));
    // Here the total grows by the plain corner count, 4 + 3 = 7, unlike the total the constructor
    // works out from a polygon stream.
    EXPECT_EQ(p->getTotalVertexCount(), 7);
    EXPECT_EQ(p->getPolygonStream(), (std::vector<std::uint32_t>{4, 0, 3, 4}));
    // Equal positions are merged: the triangle's first and last corners are corners 1 and 2 of the
    // square, so only (2, 0, 0) is new and gets index 4. That leaves 5 positions for 7 corners.
    EXPECT_EQ(p->getIndexStream(), (std::vector<unsigned int>{0, 1, 2, 3, 1, 4, 2}));
    EXPECT_EQ(mesh->getStream("position_stream")->count, 5);
    EXPECT_EQ(p->getBVMax(), (velmaris::core::utils::Vector<float, 3>(2, 1, 0)));
    // A polygon without corners is accepted. It appends the pair 0, 7 and leaves the index stream
    // as it was.
    ASSERT_TRUE(p->addPolygon(boost::make_shared<Polygon>(), true));
    EXPECT_EQ(p->getPolygonStream().back(), 7u);
    EXPECT_EQ(p->getPolygonAt(2)->getVertexCount(), 0u);
}

TEST(PolygonMeshPrimitive, RefusedPolygonsChangeNothing)
{
    auto mesh = boost::make_shared<Mesh>("m", "m");
    auto p = boost::make_shared<PolygonMeshPrimitive>(mesh, std::vector<StreamMapping>());
    mesh->addPrimitive(p);
    ASSERT_TRUE(p->addPolygon(square(0), true));
    auto flat = boost::make_shared<Vertex>();
    // Two components are too few for a position stream with a stride of 3, so this corner makes
    // the whole polygon unacceptable.
    flat->setPosition(5, 5);
    const auto indices = p->getIndexStream();
    const auto mappings = p->getStreamMapping().size();
    // The bad corner comes last and the first one brings a normal, which would need a new stream
    // and mapping. Refusing cleanly means that all corners are checked before anything is written.
    EXPECT_FALSE(p->addPolygon(polygonOf({vertexWithNormal(3, 3, 3, 0, 0, 1), vertexAt(4, 3, 3), flat}), true));
    EXPECT_EQ(p->getIndexStream(), indices);
    EXPECT_EQ(p->getStreamMapping().size(), mappings);
    EXPECT_EQ(mesh->getStreams().size(), 1u);
    EXPECT_EQ(mesh->getStream("position_stream")->count, 4);
    EXPECT_EQ(p->getTotalVertexCount(), 4);
    EXPECT_EQ(p->getCount(), 1u);
}

TEST(PolygonMeshPrimitive, UnhandledInputsSaySo)
{
    auto mesh = meshWithPositions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The four mappings use offsets 0 to 3, so a corner takes 4 indices and a triangle the 12
    // zeros passed below.
    auto mappings = vertexOnly(mesh);
    mappings.push_back(StreamMapping(NORMAL, boost::make_shared<Stream>("n", 3, false), 1));
    mappings.push_back(StreamMapping(TEXCOORD2, boost::make_shared<Stream>("t", 2, false), 2));
    mappings.push_back(StreamMapping(TANGENT, boost::make_shared<Stream>("g", 3, false), 3));
    PolygonMeshPrimitive p(mesh, mappings, std::vector<unsigned int>(12, 0u), {3, 0});
    ::testing::internal::CaptureStdout();
    auto polygon = p.getPolygonAt(0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(polygon);
    std::string expected;
    // Reading goes corner by corner, so the pair of messages comes three times. NORMAL is handled
    // and prints nothing.
    for (int i = 0; i < 3; ++i)
        expected += "TEXCOORD2 not handled\nTANGENT not handled\n";
    EXPECT_EQ(out, expected);
}

// Pairs that point outside the index stream give no polygon, and a corrupt
// corner count asks for no work.
TEST(PolygonMeshPrimitive, PolygonsOutsideTheIndexStream)
{
    auto mesh = meshWithPositions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // With 3 corners stored, only the pair 3, 0 fits. The pair 3, 1 would end at corner 4, the
    // third asks for 4000000000 corners, and the fourth starts far past the end.
    PolygonMeshPrimitive p(mesh, vertexOnly(mesh), {0, 1, 2}, {3, 0, 3, 1, 4000000000u, 0, 2, 4000000000u});
    EXPECT_TRUE(p.getPolygonAt(0));
    EXPECT_EQ(p.getPolygonAt(1), nullptr);
    EXPECT_EQ(p.getPolygonAt(2), nullptr);
    EXPECT_EQ(p.getPolygonAt(3), nullptr);
    // One bad pair empties the whole result, although polygon 0 can still be read on its own.
    EXPECT_TRUE(p.getPrimitives().empty());
}

TEST(PolygonMeshPrimitive, UnfinishedOperationsAndClone)
{
    auto mesh = meshWithPositions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    auto p = boost::make_shared<PolygonMeshPrimitive>(mesh, vertexOnly(mesh), std::vector<unsigned int>{0, 1, 2},
                                                      std::vector<std::uint32_t>{3, 0});
    mesh->addPrimitive(p);
    p->setMaterialSymbol("wood");
    ::testing::internal::CaptureStdout();
    p->print();
    // The mesh passes these calls on to its primitives, so the primitive's messages appear in the
    // order of the calls.
    mesh->recalculateVertexNormals();
    mesh->subDivide(boost::shared_ptr<Controller>());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Implement me PolygonMeshPrimitive::print()\n"
              "PolygonMeshPrimitive::recalculateVertexNormals(): Implement me!\n"
              "PolygonMeshPrimitive::subDivide(): Implement me!\n");
    // No stream for calculated normals has been added to the mesh.
    EXPECT_EQ(mesh->getStreams().size(), 1u);

    auto clone = boost::dynamic_pointer_cast<PolygonMeshPrimitive>(p->clone(mesh));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getMaterialSymbol(), "velmaris_material");
    EXPECT_EQ(clone->getPolygonStream(), p->getPolygonStream());
    EXPECT_EQ(clone->getIndexStream(), p->getIndexStream());
    // The total matches 3 × (3 - 2) = 3 for the single triangle.
    EXPECT_EQ(clone->getTotalVertexCount(), 3);
    // A primitive cloned into the same mesh goes on using the same streams; only its index and
    // polygon arrays are compared by value.
    EXPECT_EQ(clone->getStreamMapping()[0].stream, p->getStreamMapping()[0].stream);
}
