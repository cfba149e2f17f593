/*
 * Subdivides small triangle meshes and checks the resulting indices, streams, stream mappings and
 * skin influences. Each triangle becomes four by way of its edge midpoints, and the new values go
 * into fresh streams with fixed names that take the place of the mesh's old ones. When a
 * controller with a skin is passed along, the skin's counts, pairs and weights are rebuilt so that
 * there is one entry per new position. The tests enter at three levels, the primitive, the mesh
 * and the geometry manager, of which the mesh adds a refusal and the manager an event.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/geometry/Controller.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;
using ::testing::IsEmpty;

namespace {

// Keeps duplicates so that tuple i belongs to vertex i even when two vertices share a value.
// Values at the end that do not fill a whole tuple are left out.
boost::shared_ptr<Stream> filled(const std::string& name, int stride, const std::vector<float>& values)
{
    boost::shared_ptr<Stream> stream(new Stream(name, stride, true));
    for (std::size_t i = 0; i + stride <= values.size(); i += stride)
        stream->insertValue(stride, &values[i]);
    return stream;
}

// A mesh whose vertices block holds the positions (and normals and uvs when
// given), with one triangle primitive over them, as the PLY reader builds it.
struct TriangleMesh {
    boost::shared_ptr<Mesh> mesh;
    boost::shared_ptr<TriangleMeshPrimitive> primitive;

    // Sets up the mesh before the primitive, which is built on it. One index per corner is enough,
    // because positions, normals and texture coordinates all belong to the vertices block and
    // share that index.
    TriangleMesh(const std::vector<float>& positions, const std::vector<unsigned int>& indices,
                 const std::vector<float>& normals = {}, const std::vector<float>& uvs = {})
        : mesh(new Mesh("mesh", "mesh"))
    {
        std::vector<StreamMapping> vertices;
        vertices.push_back(StreamMapping(POSITION, filled("positions", 3, positions), 0));
        if (!normals.empty())
            vertices.push_back(StreamMapping(NORMAL, filled("normals", 3, normals), 1));
        if (!uvs.empty())
            vertices.push_back(StreamMapping(TEXCOORD, filled("uvs", 2, uvs), 2));
        for (const StreamMapping& mapping : vertices)
            mesh->addStream(mapping.stream);
        mesh->setVertices(vertices);
        std::vector<StreamMapping> own;
        // The stream behind VERTEX is a mere placeholder with stride 0 and no values; the real
        // data is reached through the mesh's vertices block.
        own.push_back(StreamMapping(VERTEX, boost::shared_ptr<Stream>(new Stream("vertex_stream", 0, false)), 0));
        primitive.reset(new TriangleMeshPrimitive(mesh, own, indices));
        mesh->addPrimitive(primitive);
    }

    boost::shared_ptr<Stream> stream(const std::string& name) const { return mesh->getStream(name); }

    // Position of the corner that index tuple t addresses.
    Eigen::Vector3f corner(std::size_t t) const
    {
        // Works only after a subdivision, since the position stream read here does not exist
        // earlier. The position index is the first entry of each index tuple: with stride 3,
        // corner 2 reads entry 6.
        const std::vector<unsigned int>& indices = primitive->getIndexStream();
        const std::size_t stride = primitive->getIndexStreamStride();
        const std::vector<float>& data = stream("VEL_SUBDIVIDE_POSITION_STREAM")->data;
        const unsigned int p = indices[t * stride];
        return Eigen::Vector3f(data[3 * p], data[3 * p + 1], data[3 * p + 2]);
    }
};

// Influences of every vertex of the skin, for comparison.
std::vector<std::pair<std::vector<int>, std::vector<float>>> influences(const Skin& skin)
{
    std::vector<std::pair<std::vector<int>, std::vector<float>>> out;
    for (unsigned int i = 0; i < skin.getVCount().size(); ++i) {
        // Each vertex gets a new, empty pair of lists, because the query appends to what it is
        // given.
        out.emplace_back();
        skin.getVertexJointsAndWeights(i, out.back().first, out.back().second);
    }
    return out;
}

} // namespace

TEST(SubdivideTest, OneTriangleBecomesFourInCornerOrder)
{
    TriangleMesh t({0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 1, 2});
    t.primitive->subDivide(boost::shared_ptr<Controller>());

    // Four triangles of three corners with one index each make 12 indices. They share six
    // positions, the three corners and the three midpoints.
    EXPECT_EQ(t.primitive->getCount(), 4u);
    EXPECT_EQ(t.primitive->getIndexStreamStride(), 1);
    ASSERT_EQ(t.primitive->getIndexStream().size(), 12u);
    boost::shared_ptr<Stream> positions = t.stream("VEL_SUBDIVIDE_POSITION_STREAM");
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->count, 6);

    // Only the new position stream is left; the vertices block maps it.
    ASSERT_EQ(t.mesh->getStreams().size(), 1u);
    ASSERT_EQ(t.mesh->getVertices().size(), 1u);
    EXPECT_EQ(t.mesh->getVertices()[0].semantic, POSITION);
    EXPECT_EQ(t.mesh->getVertices()[0].stream, positions);
    const std::vector<StreamMapping>& mappings = t.primitive->getStreamMapping();
    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings[0].semantic, VERTEX);
    EXPECT_EQ(mappings[0].offset, 0);
    // The new VERTEX mapping is tied to the mesh's vertices block by its stream's name.
    EXPECT_EQ(mappings[0].stream->name, t.mesh->getVerticesID());
    EXPECT_FALSE(t.stream("VEL_SUBDIVIDE_NORMAL_STREAM"));
    EXPECT_FALSE(t.stream("VEL_SUBDIVIDE_UV_STREAM"));

    const Eigen::Vector3f p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);
    const Eigen::Vector3f m01(2, 0, 0), m02(0, 2, 0), m12(2, 2, 0);
    // One row of three per new triangle: the one at corner 0, the middle one, then those at
    // corners 1 and 2. All four turn the same way as the original triangle.
    const std::vector<Eigen::Vector3f> expected = {p0, m01, m02, m01, m12, m02, m01, p1, m12, m02, m12, p2};
    for (std::size_t c = 0; c < expected.size(); ++c)
        EXPECT_EQ(t.corner(c), expected[c]) << "corner " << c;

    // The triangles read back through the primitive keep the winding.
    boost::shared_ptr<Triangle> second = t.primitive->getTriangleAt(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getVertexAt(1)->getPositionVector(), m12);
}

TEST(SubdivideTest, SharedEdgeGivesOneMidpointWhicheverWayItIsWalked)
{
    struct Case {
        const char* what;
        float a, b; // x of the shared edge's ends
    };
    // -10 and -3.97: a + (b - a) * 0.5 and b + (a - b) * 0.5 differ in
    // single precision, which would crack the mesh along the edge.
    for (const Case& c : {Case{"integers", 2.0f, -2.0f}, Case{"inexact halves", -10.0f, -3.97f}}) {
        // Triangle 0 walks the edge from a to b, triangle 1 from b to a.
        TriangleMesh t({c.a, 0, 0, c.b, 1, 0, 0, 5, 0, 0, -5, 0}, {0, 1, 2, 1, 0, 3});
        t.primitive->subDivide(boost::shared_ptr<Controller>());
        EXPECT_EQ(t.primitive->getCount(), 8u) << c.what;
        // Four corners plus the midpoints of five different edges give 9 positions. If the shared
        // edge produced two midpoints, there would be 10.
        EXPECT_EQ(t.stream("VEL_SUBDIVIDE_POSITION_STREAM")->count, 9) << c.what;
        // m01 of triangle 0 and m01 of triangle 1 are the same tuple.
        EXPECT_EQ(t.primitive->getIndexStream()[1], t.primitive->getIndexStream()[12 + 1]) << c.what;
    }
}

TEST(SubdivideTest, NormalsAndTextureCoordinatesAreBlended)
{
    // Makes (r, 0, r) a normal of length 1, so all three input normals are unit vectors.
    const float r = std::sqrt(0.5f);
    TriangleMesh t({0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 1, 2}, {1, 0, 0, 0, 1, 0, r, 0, r}, {0, 0, 1, 0, 0, 1});
    t.primitive->subDivide(boost::shared_ptr<Controller>());

    const std::vector<StreamMapping>& mappings = t.primitive->getStreamMapping();
    ASSERT_EQ(mappings.size(), 3u);
    EXPECT_EQ(mappings[1].semantic, NORMAL);
    EXPECT_EQ(mappings[1].offset, 1);
    EXPECT_EQ(mappings[1].stream->name, "VEL_SUBDIVIDE_NORMAL_STREAM");
    EXPECT_EQ(mappings[2].semantic, TEXCOORD);
    EXPECT_EQ(mappings[2].offset, 2);
    EXPECT_EQ(mappings[2].stream->name, "VEL_SUBDIVIDE_UV_STREAM");
    EXPECT_EQ(t.primitive->getIndexStreamStride(), 3);
    // 12 corners with three indices each: position, normal and texture coordinate now have
    // separate indices, while the original mesh used one for all.
    EXPECT_EQ(t.primitive->getIndexStream().size(), 36u);
    EXPECT_EQ(t.mesh->getStreams().size(), 3u);

    // Corner 0 keeps its own normal; corner 1 is m01, whose normal is the
    // unit mean of (1, 0, 0) and (0, 1, 0).
    boost::shared_ptr<Triangle> first = t.primitive->getTriangleAt(0);
    ASSERT_TRUE(first);
    boost::shared_ptr<VertexElement> n0 = first->getVertexAt(0)->getNormal();
    boost::shared_ptr<VertexElement> n01 = first->getVertexAt(1)->getNormal();
    ASSERT_TRUE(n0 && n01);
    EXPECT_THAT(std::vector<float>(n0->values, n0->values + 3), ElementsAre(1.0f, 0.0f, 0.0f));
    EXPECT_THAT(std::vector<float>(n01->values, n01->values + 3),
                ElementsAre(FloatEq(r), FloatEq(r), FloatEq(0.0f)));
    // The plain mean of two different unit normals is shorter than 1, about 0.707 for (1, 0, 0)
    // and (0, 1, 0). Each corner of each new triangle is checked for a normal brought back to unit
    // length.
    for (unsigned int k = 0; k < 4; ++k) {
        for (unsigned int c = 0; c < 3; ++c) {
            const Eigen::Vector4f n = t.primitive->getTriangleAt(k)->getVertexAt(c)->getNormal()->toEigenVector();
            EXPECT_NEAR(n.head<3>().norm(), 1.0f, 1e-6f);
        }
    }
    // Corner 2 of the first triangle is the midpoint between corners 0 and 2, so its coordinate is
    // the mean of (0, 0) and (0, 1).
    boost::shared_ptr<VertexElement> uv02 = first->getVertexAt(2)->getTexCoord(0);
    ASSERT_TRUE(uv02);
    EXPECT_THAT(std::vector<float>(uv02->values, uv02->values + 2), ElementsAre(0.0f, 0.5f));

    // Without normals the texture coordinates take offset 1.
    TriangleMesh plain({0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 1, 2}, {}, {0, 0, 1, 0, 0, 1});
    plain.primitive->subDivide(boost::shared_ptr<Controller>());
    ASSERT_EQ(plain.primitive->getStreamMapping().size(), 2u);
    EXPECT_EQ(plain.primitive->getStreamMapping()[1].semantic, TEXCOORD);
    // The helper gives texture coordinates offset 2 even when there are no normals. The
    // subdivision numbers the offsets anew without a gap, so the index tuple has two entries here.
    EXPECT_EQ(plain.primitive->getStreamMapping()[1].offset, 1);
}

TEST(SubdivideTest, SkinGetsTheInfluencesOfTheNewVertices)
{
    // Vertex 0: joint 2, vertex 1: joint 5, vertex 2: joint 7, each weight 1.
    TriangleMesh t({0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 1, 2});
    boost::shared_ptr<Skin> skin(new Skin(t.mesh));
    boost::shared_ptr<Stream> joints(new Stream("joints", 1, true));
    joints->names = {"a", "b", "c", "d", "e", "f", "g", "h"};
    skin->setStreams({joints, filled("weights", 1, {1.0f})});
    skin->setVertexWeightsInput("JOINT", "joints");
    skin->setVertexWeightsInput("WEIGHT", "weights");
    skin->setVCount({1, 1, 1});
    // All three pairs point to the single weight 1.0 at index 0.
    skin->setV({2, 0, 5, 0, 7, 0});
    boost::shared_ptr<Controller> controller(new Controller("skinController", ""));
    controller->setSkin(skin);

    // Goes through the mesh, which hands the controller on to its only primitive.
    t.mesh->subDivide(controller);

    // One entry per new vertex, in the order the positions were stored:
    // p0, m01, m02, m12, p1, p2.
    boost::shared_ptr<Stream> weights = skin->getVertexWeightsInput("WEIGHT");
    ASSERT_TRUE(weights);
    EXPECT_EQ(weights->name, "VEL_SUBDIVIDE_WEIGHT_STREAM");
    EXPECT_EQ(weights->stride, 1);
    // The nine influences of the new vertices have just two different weights, and the new stream
    // stores each of them once. The pairs refer to them by index.
    EXPECT_THAT(weights->data, ElementsAre(1.0f, 0.5f));
    EXPECT_EQ(skin->getVertexWeightsInput("JOINT"), joints);
    using Influence = std::pair<std::vector<int>, std::vector<float>>;
    // This is the order in which the corners first use each position, so influence i belongs to
    // position i. Each midpoint has the joints of both its edge ends with half the weight each.
    EXPECT_THAT(influences(*skin), ElementsAre(Influence({2}, {1.0f}), Influence({2, 5}, {0.5f, 0.5f}),
                                               Influence({2, 7}, {0.5f, 0.5f}), Influence({5, 7}, {0.5f, 0.5f}),
                                               Influence({5}, {1.0f}), Influence({7}, {1.0f})));
    EXPECT_THAT(skin->getVCount(), ElementsAre(1u, 2u, 2u, 2u, 1u, 1u));
}

TEST(SubdivideTest, SkinWhoseWeightInputIsNotListedReadsTheNewWeights)
{
    TriangleMesh t({0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 1, 2});
    boost::shared_ptr<Skin> skin(new Skin(t.mesh));
    skin->setStreams({filled("weights", 1, {0.25f, 0.75f})});
    skin->setVertexWeightsInput("WEIGHT", "weights");
    // Empties the list after the input was chosen, so the skin reads its weights from a stream
    // that it no longer lists.
    skin->setStreams({});
    skin->setVCount({2, 2, 2});
    // Every vertex has the same two influences, joint 0 with 0.25 and joint 1 with 0.75. Their
    // blends are the same again, so all new vertices can be checked against one pair of weights.
    skin->setV({0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1});
    boost::shared_ptr<Controller> controller(new Controller("c", ""));
    controller->setSkin(skin);

    t.primitive->subDivide(controller);
    // Replacing the weight stream by semantic leaves an input alone when it is not listed. The
    // subdivision must still make the skin read the new stream, because the new pairs hold indices
    // into that one.
    EXPECT_EQ(skin->getVertexWeightsInput("WEIGHT")->name, "VEL_SUBDIVIDE_WEIGHT_STREAM");
    EXPECT_THAT(skin->getStreams(), IsEmpty()); // the skin's list is left as it was
    for (const auto& influence : influences(*skin))
        EXPECT_THAT(influence.second, ElementsAre(FloatEq(0.25f), FloatEq(0.75f)));
}

TEST(SubdivideTest, WithoutSkinOnlyTheGeometryChanges)
{
    boost::shared_ptr<Skin> untouched(new Skin(boost::shared_ptr<IGeometry>()));
    untouched->setVCount({1, 1, 1});
    untouched->setV({0, 0, 0, 0, 0, 0});
    // A null controller and a controller without a skin have to behave alike: the triangle is
    // divided and no weight stream is made.
    for (const boost::shared_ptr<Controller>& controller :
         {boost::shared_ptr<Controller>(), boost::shared_ptr<Controller>(new Controller("noSkin", ""))}) {
        TriangleMesh t({0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 1, 2});
        t.primitive->subDivide(controller);
        EXPECT_EQ(t.primitive->getCount(), 4u);
        EXPECT_FALSE(t.stream("VEL_SUBDIVIDE_WEIGHT_STREAM"));
    }
    EXPECT_THAT(untouched->getVCount(), ElementsAre(1u, 1u, 1u));
}

TEST(SubdivideTest, MeshWithSeveralPrimitivesIsRefused)
{
    velmaris::testing::LogRecorder log("SceneManager.log");
    TriangleMesh t({0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 1, 2});
    // Uses the same streams as the first primitive, with the corners in reverse. Dividing one
    // primitive replaces the streams of the mesh, which would leave the indices of the other
    // pointing at data that is gone.
    boost::shared_ptr<TriangleMeshPrimitive> second(
        new TriangleMeshPrimitive(t.mesh, t.primitive->getStreamMapping(), {2, 1, 0}));
    t.mesh->addPrimitive(second);

    t.mesh->subDivide(boost::shared_ptr<Controller>());
    EXPECT_TRUE(log.contains(" [ERROR] Cannot subdivide a mesh with more than one primitive."));
    EXPECT_EQ(t.primitive->getCount(), 1u);
    EXPECT_EQ(second->getCount(), 1u);
    // The refusal comes before anything is changed: both primitives keep their single triangle and
    // the mesh its old stream.
    EXPECT_TRUE(t.stream("positions"));
    EXPECT_FALSE(t.stream("VEL_SUBDIVIDE_POSITION_STREAM"));
}

TEST(SubdivideTest, GeometryManagerAnnouncesTheSubdivision)
{
    auto events = boost::make_shared<velmaris::core::event::EventManager>(false);
    // Listens from before the mesh is added, so the single event expected below also shows that
    // adding a geometry does not raise this one.
    velmaris::testing::EventRecorder recorder(events, {"GeometryTopologyUpdate"});
    GeometryManager manager(events);
    TriangleMesh t({0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 1, 2});
    // The manager finds the geometry by its identifier, so the mesh has to be added before it can
    // be divided under the name "mesh".
    ASSERT_TRUE(manager.addGeometry(t.mesh));

    manager.subDivideGeometry("mesh", boost::shared_ptr<Controller>());
    EXPECT_EQ(t.primitive->getCount(), 4u);
    ASSERT_EQ(recorder.get().size(), 1u);
    // The event carries the identifier of the geometry that was divided.
    EXPECT_EQ(recorder.get()[0].second, "mesh");
}
