/*
 * Builds small scenes in memory, saves them with PlyWriter and compares the text of the resulting
 * PLY file with exact expected lines. The helpers in the first anonymous namespace make streams,
 * meshes and nodes, and SkinnedScene assembles a complete skinned character that two tests share.
 * Where saved text is read back, the writer has been destroyed first. Many checks address a line
 * by its index, so they depend on the header length, which grows with the attributes a scene has.
 * The last tests cover null scenes, paths that cannot be opened and special files.
 */
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TempPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include "ply/PlyWriter.h"
#include "scene/geometry/ConvexMesh.h"
#include "scene/geometry/Controller.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::ply::PlyWriter;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::string tempPath(const std::string& name)
{
    return velmaris::testing::tempPath("plywriter_" + name + ".ply");
}

// A file that cannot be opened reads as an empty string, just like a file that is empty, so a
// comparison with "" does not tell the two apart.
std::string readFile(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// std::getline drops the newline and yields no extra entry after a final one, so the size counts
// written lines and back() is the last of them.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Inserts the values in groups of `stride`. A trailing group that is too short is dropped, and an
// empty vector gives a stream without values, which the spoiled skin cases use. The stride must be
// above 0, or the loop would not advance.
boost::shared_ptr<Stream> filled(const std::string& name, int stride, const std::vector<float>& values)
{
    boost::shared_ptr<Stream> stream(new Stream(name, stride, true));
    for (std::size_t i = 0; i + stride <= values.size(); i += stride)
        stream->insertValue(stride, &values[i]);
    return stream;
}

// A VERTEX mapping needs a stream object, but the positions come from the mesh's vertices block.
// This one therefore has stride 0 and receives no values.
boost::shared_ptr<Stream> vertexPlaceholder()
{
    return boost::shared_ptr<Stream>(new Stream("vertex_stream", 0, false));
}

// A mesh laid out as the PLY reader builds it: positions (and normals and
// uvs when given) in the vertices block, a single VERTEX mapping.
boost::shared_ptr<Mesh> makeMesh(const std::string& id, const std::vector<float>& positions,
                                 const std::vector<unsigned int>& indices, const std::vector<float>& normals = {},
                                 const std::vector<float>& uvs = {})
{
    boost::shared_ptr<Mesh> mesh(new Mesh(id, id));
    std::vector<StreamMapping> vertices;
    // The offsets are fixed by attribute: 0 for positions, 1 for normals, 2 for uvs. Uvs keep
    // offset 2 even when the mesh has no normals.
    vertices.push_back(StreamMapping(POSITION, filled(id + "_positions", 3, positions), 0));
    if (!normals.empty())
        vertices.push_back(StreamMapping(NORMAL, filled(id + "_normals", 3, normals), 1));
    if (!uvs.empty())
        vertices.push_back(StreamMapping(TEXCOORD, filled(id + "_uvs", 2, uvs), 2));
    for (const StreamMapping& mapping : vertices)
        mesh->addStream(mapping.stream);
    mesh->setVertices(vertices);
    // Without indices the mesh gets no primitive at all, which lets a test add one of its own kind
    // afterwards.
    if (!indices.empty()) {
        std::vector<StreamMapping> own(1, StreamMapping(VERTEX, vertexPlaceholder(), 0));
        mesh->addPrimitive(boost::shared_ptr<IMeshPrimitive>(new TriangleMeshPrimitive(mesh, own, indices)));
    }
    return mesh;
}

// Returns the node already attached to its parent, so callers set its type and translation while
// it is part of the scene.
boost::shared_ptr<Node> addNode(const boost::shared_ptr<SceneManager>& scene, const boost::shared_ptr<Node>& parent,
                                const std::string& id)
{
    boost::shared_ptr<Node> node(new Node(scene));
    node->setID(id);
    parent->addNode(node);
    return node;
}

void instance(const boost::shared_ptr<SceneManager>& scene, const boost::shared_ptr<Node>& node,
              const boost::shared_ptr<IGeometry>& geometry)
{
    node->addInstanceGeometry(boost::shared_ptr<InstanceGeometry>(
        new InstanceGeometry(geometry, scene->getMaterialWithID("defaultMaterial"))));
}

// These are the three lines common to all saved documents, so the first line that varies has index
// 3 once the text is split.
const char kHeaderStart[] = "ply\nformat ascii 1.0\ncomment Created by Velmaris Morvik\n";

} // namespace

// The node is translated by (5, 6, 7), yet the first vertex is expected as 1 0 2.5: the writer
// leaves the node's transform out for a mesh without a skin. The expected text also pins the
// number format of five decimals, by which 0.000004 becomes 0.00000.
TEST(PlyWriterTest, UnskinnedTriangleIsWrittenInMeshCoordinates)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> node = addNode(scene, scene->getRoot(), "meshNode");
    node->setTranslation(Eigen::Translation3f(5.0f, 6.0f, 7.0f));
    instance(scene, node, makeMesh("m", {1, 0, 2.5f, -1.25f, 3, 0, 0.000004f, 1234.5f, -0.5f}, {0, 1, 2}));

    const std::string path = tempPath("triangle");
    {
        // The inner block ends the writer's life before the file is read, so the check does not
        // depend on when the writer flushes or closes.
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(scene));
    }
    EXPECT_EQ(readFile(path), std::string(kHeaderStart) +
                                  "element vertex 3\n"
                                  "property float x\n"
                                  "property float y\n"
                                  "property float z\n"
                                  "element face 1\n"
                                  "property list uchar int vertex_index\n"
                                  "end_header\n"
                                  "1.00000 0.00000 2.50000\n"
                                  "-1.25000 3.00000 0.00000\n"
                                  "0.00000 1234.50000 -0.50000\n"
                                  "3 0 1 2\n");
}

// One attribute layout serves the whole file: as soon as one mesh has normals or uvs, the vertices
// of the others are filled up with zeros. Face indices are shifted by the number of vertices
// written before. Mesh "a" has three, so the triangle 0 2 3 of mesh "b" becomes 3 5 6.
TEST(PlyWriterTest, MeshesFollowOneAnotherWithOffsetFacesAndPaddedAttributes)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    // The first mesh has no normals or uvs, the second has both.
    instance(scene, addNode(scene, scene->getRoot(), "a"), makeMesh("a", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
    instance(scene, addNode(scene, scene->getRoot(), "b"),
             makeMesh("b", {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, {0, 1, 2, 0, 2, 3},
                      {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}));

    const std::string path = tempPath("two");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(scene));
    }
    const std::vector<std::string> text = lines(readFile(path));
    // The header has 15 lines here: three at the start, the vertex element with its eight
    // properties, the face element with its list property, and end_header. Vertices then fill
    // indices 15 to 21 and faces 22 to 24.
    ASSERT_EQ(text.size(), 15u + 7u + 3u);
    EXPECT_EQ(text[3], "element vertex 7");
    EXPECT_EQ(text[7], "property float nx");
    EXPECT_EQ(text[10], "property float u");
    EXPECT_EQ(text[11], "property float v");
    EXPECT_EQ(text[12], "element face 3");
    EXPECT_EQ(text[14], "end_header");
    EXPECT_EQ(text[15], "0.00000 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000");
    // Index 19 is 15 + 3 + 1, the second vertex of mesh "b": position 1 0 1, normal 0 0 1, uv 1 0.
    EXPECT_EQ(text[19], "1.00000 0.00000 1.00000 0.00000 0.00000 1.00000 1.00000 0.00000");
    EXPECT_EQ(text[22], "3 0 1 2");
    EXPECT_EQ(text[23], "3 3 4 5");
    EXPECT_EQ(text[24], "3 3 5 6");
}

// With no vertices the vertex element is left out altogether, while the face element stays with a
// count of 0. The save still counts as a success.
TEST(PlyWriterTest, SceneWithoutMeshesStillDeclaresItsFaces)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    addNode(scene, scene->getRoot(), "empty");
    const std::string path = tempPath("nomesh");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(scene));
    }
    EXPECT_EQ(readFile(path),
              std::string(kHeaderStart) + "element face 0\nproperty list uchar int vertex_index\nend_header\n");
}

TEST(PlyWriterTest, PolygonsKeepTheirCornerCount)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    // No indices are passed, so the polygon primitive added below is the only one the mesh has.
    boost::shared_ptr<Mesh> mesh = makeMesh("quad", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0}, {});
    std::vector<StreamMapping> own(1, StreamMapping(VERTEX, vertexPlaceholder(), 0));
    // The last list holds pairs of corner count and start position in the index list. The pair 4,
    // 0 selects 0 1 2 3, and the pair 3, 4 selects 1 4 2.
    mesh->addPrimitive(boost::shared_ptr<IMeshPrimitive>(
        new PolygonMeshPrimitive(mesh, own, {0, 1, 2, 3, 1, 4, 2}, {4, 0, 3, 4})));
    instance(scene, addNode(scene, scene->getRoot(), "n"), mesh);

    const std::string path = tempPath("quad");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(scene));
    }
    const std::vector<std::string> text = lines(readFile(path));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[text.size() - 2], "4 0 1 2 3");
    EXPECT_EQ(text.back(), "3 1 4 2");
}

// Eight indices hold two whole triangles. The second names vertex 7 of a mesh with three vertices
// and is dropped, which leaves one face.
TEST(PlyWriterTest, OnlyWholeTrianglesWithinTheMeshAreWritten)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    // Two indices past the last whole triangle, and a triangle that points
    // past the three positions.
    instance(scene, addNode(scene, scene->getRoot(), "n"),
             makeMesh("m", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 2, 1, 7, 0, 1}));
    const std::string path = tempPath("partial");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(scene));
    }
    const std::vector<std::string> text = lines(readFile(path));
    // The count in the header must already exclude the dropped triangles, because a PLY reader
    // uses it to know how many face lines follow.
    EXPECT_THAT(readFile(path), HasSubstr("element face 1\n"));
    EXPECT_EQ(text.back(), "3 0 1 2");
}

// Neither skip makes the save fail. The convex mesh adds nothing to the file, whereas the mesh
// whose primitive is unusable still has its three vertices written, with a face count of 0.
TEST(PlyWriterTest, UnsupportedGeometryAndPrimitivesAreSkippedWithALogLine)
{
    // Created before the save, so that the messages logged during it are recorded.
    velmaris::testing::LogRecorder log("PlySupport.log");
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> node = addNode(scene, scene->getRoot(), "n");
    boost::shared_ptr<ConvexMesh> convex(new ConvexMesh("convex", ""));
    instance(scene, node, convex);
    boost::shared_ptr<Mesh> mesh = makeMesh("m", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {});
    // With only a NORMAL input and no VERTEX one, nothing says which of the primitive's indices
    // refer to positions.
    std::vector<StreamMapping> normalOnly(1, StreamMapping(NORMAL, filled("n", 3, {0, 0, 1}), 0));
    mesh->addPrimitive(boost::shared_ptr<IMeshPrimitive>(new TriangleMeshPrimitive(mesh, normalOnly, {0, 0, 0})));
    instance(scene, node, mesh);

    const std::string path = tempPath("unsupported");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(scene));
    }
    EXPECT_TRUE(log.contains("[WARNING] exporting CONVEX_MESH to ply not supported."));
    EXPECT_TRUE(log.contains(
        "[ERROR] No face information for triangle primitive. Unable to export face information on ply format."));
    EXPECT_THAT(readFile(path), HasSubstr("element vertex 3\n"));
    EXPECT_THAT(readFile(path), HasSubstr("element face 0\n"));
}

namespace {

// A node with a plain mesh and a skinned one, skinned to the joint "joint0"
// that stands translated by (0, 1, 0) with an identity inverse bind matrix.
// Vertex 0 follows the joint; vertex 1 has no influence; vertex 2 has one of
// weight 0.
struct SkinnedScene {
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    // Kept accessible so that a test can alter the skin's inputs between building the scene and
    // saving it.
    boost::shared_ptr<Skin> skin;

    SkinnedScene()
    {
        boost::shared_ptr<Node> joint = addNode(scene, scene->getRoot(), "joint0");
        joint->setType("JOINT");
        joint->setTranslation(Eigen::Translation3f(0.0f, 1.0f, 0.0f));
        boost::shared_ptr<Node> node = addNode(scene, scene->getRoot(), "character");

        // Both meshes hang on the same node, so a skin applied per node instead of per geometry
        // would move this one too. In the file it takes vertices 0 to 2, and the skinned body
        // takes 3 to 5.
        instance(scene, node, makeMesh("plain", {5, 5, 5, 6, 5, 5, 5, 6, 5}, {0, 1, 2}));

        boost::shared_ptr<Mesh> body = makeMesh("body", {1, 0, 0, 2, 0, 0, 1, 2, 0}, {0, 1, 2},
                                                {0, 0, 1, 0, 0, 1, 0, 0, 1});
        skin.reset(new Skin(body));
        boost::shared_ptr<Stream> names(new Stream("joints", 1, true));
        names->names = {"joint0"};
        // A 4 x 4 matrix in 16 floats: the elements 0, 5, 10 and 15 form the diagonal. The
        // identity reads the same by rows and by columns.
        std::vector<float> identity(16, 0.0f);
        for (int i = 0; i < 4; ++i)
            identity[5 * i] = 1.0f;
        // The inputs set below refer to these streams by name, "joints", "bind" and "weights".
        skin->setStreams({names, filled("bind", 16, identity), filled("weights", 1, {1.0f, 0.0f})});
        skin->setJointsInput("JOINT", "joints");
        skin->setJointsInput("INV_BIND_MATRIX", "bind");
        skin->setVertexWeightsInput("JOINT", "joints");
        skin->setVertexWeightsInput("WEIGHT", "weights");
        // Holds the number of influences for each vertex, here one, none and one.
        skin->setVCount({1, 0, 1});
        // Pairs of joint index and weight index, consumed in vertex order as the counts above
        // demand. Vertex 0 takes (0, 0), which is joint0 with weight 1; vertex 2 takes (0, 1),
        // which is joint0 with weight 0.
        skin->setV({0, 0, 0, 1});
        boost::shared_ptr<Controller> controller(new Controller("skinController", ""));
        controller->setSkin(skin);
        scene->addController(controller);
        boost::shared_ptr<InstanceGeometry> bodyInstance(
            new InstanceGeometry(body, scene->getMaterialWithID("defaultMaterial")));
        // The body reaches the node only through this controller instance, not as a plain geometry
        // instance like the mesh above.
        node->addInstanceController(
            boost::shared_ptr<InstanceController>(new InstanceController(bodyInstance, controller)));
    }
};

} // namespace

// Vertex 0 starts at (1, 0, 0) and the joint's translation (0, 1, 0) carries it to (1, 1, 0). Its
// normal stays 0 0 1, since a translation does not turn directions.
TEST(PlyWriterTest, SkinMovesOnlyTheInfluencedVerticesOfItsOwnGeometry)
{
    SkinnedScene skinned;
    const std::string path = tempPath("skinned");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(skinned.scene));
    }
    const std::vector<std::string> text = lines(readFile(path));
    // No mesh has uvs, so the header is two lines shorter than with all attributes: 13 lines, then
    // six vertices and two faces.
    ASSERT_EQ(text.size(), 13u + 6u + 2u);
    EXPECT_EQ(text[3], "element vertex 6");
    // The plain mesh beside the skinned one is written as it is (its normals
    // padded, as it has none).
    EXPECT_EQ(text[13], "5.00000 5.00000 5.00000 0.00000 0.00000 0.00000");
    // Vertex 0 follows the joint; vertices 1 and 2, without a weighted
    // influence, keep their position and normal.
    EXPECT_EQ(text[16], "1.00000 1.00000 0.00000 0.00000 0.00000 1.00000");
    EXPECT_EQ(text[17], "2.00000 0.00000 0.00000 0.00000 0.00000 1.00000");
    EXPECT_EQ(text[18], "1.00000 2.00000 0.00000 0.00000 0.00000 1.00000");
    EXPECT_EQ(text[19], "3 0 1 2");
    EXPECT_EQ(text[20], "3 3 4 5");
}

// Broken skin data must neither fail the save nor lose geometry: the mesh is then written
// unskinned. Vertex 0 is the one to watch, as it is the only one the intact skin would move.
TEST(PlyWriterTest, SkinWithMissingInputsOrJointsLeavesVerticesInPlace)
{
    // Pairs a label for failure messages with a change that damages one input of an otherwise
    // valid skin.
    struct Case {
        const char* what;
        std::function<void(Skin&)> spoil;
    };
    const std::vector<Case> cases = {
        {"no weight input", [](Skin& s) { s.replaceVertexWeightsStream("WEIGHT", filled("none", 1, {})); }},
        {"inverse bind matrices too short", [](Skin& s) {
             // Adds a stream that holds no matrix at all, where the single joint needs 16 floats,
             // and then points the inverse bind input at it. The stream has to be in the list
             // before the input names it.
             std::vector<boost::shared_ptr<Stream>> streams = s.getStreams();
             streams.push_back(filled("short", 16, {}));
             s.setStreams(streams);
             s.setJointsInput("INV_BIND_MATRIX", "short");
         }},
        {"joint index outside the names", [](Skin& s) { s.setV({3, 0, 0, 1}); }},
        {"weight index outside the weights", [](Skin& s) { s.setV({0, 9, 0, 1}); }},
        {"v shorter than vcount", [](Skin& s) { s.setV({0}); }},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, because the damage stays in the skin and would otherwise
        // add up.
        SkinnedScene skinned;
        c.spoil(*skinned.skin);
        const std::string path = tempPath("spoiled");
        {
            PlyWriter writer(path);
            EXPECT_TRUE(writer.saveScene(skinned.scene)) << c.what;
        }
        const std::vector<std::string> text = lines(readFile(path));
        ASSERT_EQ(text.size(), 21u) << c.what;
        // An intact skin would give 1.00000 1.00000 0.00000 here; the y of 0 shows that the joint
        // had no effect.
        EXPECT_EQ(text[16], "1.00000 0.00000 0.00000 0.00000 0.00000 1.00000") << c.what;
    }
}

// Only nodes of type JOINT are listed, but the nodes between them still count for the position.
// The knee has no translation of its own: the hip's (1, 2, 3) and the plain node's (0, 0.5, 0) put
// it at (1, 2.5, 3). Unlike mesh vertices, these numbers have no fixed count of decimals.
TEST(PlyWriterTest, SkeletonListsEveryJointWithOptionalAxisTips)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> hip = addNode(scene, scene->getRoot(), "hip");
    hip->setType("JOINT");
    hip->setTranslation(Eigen::Translation3f(1.0f, 2.0f, 3.0f));
    boost::shared_ptr<Node> plain = addNode(scene, hip, "plain");
    plain->setTranslation(Eigen::Translation3f(0.0f, 0.5f, 0.0f));
    boost::shared_ptr<Node> knee = addNode(scene, plain, "knee");
    knee->setType("JOINT");

    const std::string path = tempPath("skeleton");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveSkeleton(scene, false));
    }
    EXPECT_EQ(readFile(path), std::string(kHeaderStart) +
                                  "element vertex 2\n"
                                  "property float x\n"
                                  "property float y\n"
                                  "property float z\n"
                                  "end_header\n"
                                  "1 2 3\n"
                                  "1 2.5 3\n");

    {
        // A new writer on the same path starts the file over, so the ten lines of the first save
        // are gone.
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveSkeleton(scene, true));
    }
    const std::vector<std::string> text = lines(readFile(path));
    // With axis tips each joint gives four points: its position, then that position moved by 1
    // along x, y and z. Two joints make eight vertices after eight header lines, and the knee
    // starts at index 8 + 4 = 12.
    ASSERT_EQ(text.size(), 8u + 8u);
    EXPECT_EQ(text[3], "element vertex 8");
    EXPECT_EQ(text[8], "1 2 3");
    EXPECT_EQ(text[9], "2 2 3");
    EXPECT_EQ(text[10], "1 3 3");
    EXPECT_EQ(text[11], "1 2 4");
    EXPECT_EQ(text[12], "1 2.5 3");
}

// The file is emptied when a writer opens it, not at each save, so two saves through one writer
// stand one after the other.
TEST(PlyWriterTest, SecondSaveAppendsASecondDocument)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    const std::string path = tempPath("twice");
    {
        PlyWriter writer(path);
        EXPECT_TRUE(writer.saveScene(scene));
        EXPECT_TRUE(writer.saveScene(scene));
    }
    const std::string text = readFile(path);
    // The search starts at 1 to pass over the match at the very beginning. Both documents are
    // identical, so the second must begin exactly halfway.
    EXPECT_EQ(text.find("ply\n", 1), text.size() / 2);
}

TEST(PlyWriterTest, FailuresReturnFalseAndWriteNothing)
{
    velmaris::testing::LogRecorder log("PlySupport.log");
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();

    const std::string path = tempPath("noscene");
    {
        PlyWriter writer(path);
        // The path itself can be opened here, so these two failures come from the null scene
        // alone.
        EXPECT_FALSE(writer.saveScene(boost::shared_ptr<SceneManager>()));
        EXPECT_FALSE(writer.saveSkeleton(boost::shared_ptr<SceneManager>(), true));
    }
    EXPECT_EQ(readFile(path), "");

    PlyWriter unopened(::testing::TempDir() + "no/such/directory/out.ply");
    EXPECT_FALSE(unopened.saveScene(scene));
    EXPECT_FALSE(unopened.saveSkeleton(scene, false));
    EXPECT_TRUE(log.contains("[ERROR] Could not save Ply. File I/O error."));

    // A device that takes no data: the write itself fails.
    std::ifstream full("/dev/full");
    // Not every system has /dev/full; where it cannot be opened, this part is left out.
    if (full.good()) {
        PlyWriter writer("/dev/full");
        EXPECT_FALSE(writer.saveScene(scene));
        EXPECT_FALSE(writer.saveSkeleton(scene, false));
    }
}

// Saving to a FIFO, a directory or a device must fail promptly with the I/O error. Opening a FIFO
// for writing normally waits until a reader appears, so each save runs on its own thread with a
// time limit.
TEST(PlyWriterTest, OnlyRegularFilesAreOpenedAndNothingElseBlocksTheSave)
{
    velmaris::testing::LogRecorder log("PlySupport.log");
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    const std::string dir = tempPath("special_dir");
    // mkdir fails if the name is taken, so this also requires that no such directory exists yet.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string fifo = dir + "/fifo.ply";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string& path : {fifo, dir, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        // Makes sure that the message found below was logged for this path and not for the one
        // before.
        log.clear();
        std::promise<bool> saved;
        std::future<bool> result = saved.get_future();
        // The writer is constructed inside the thread, which puts the opening of the file under
        // the time limit too. Capturing by reference is sound because the thread is joined before
        // the iteration's variables go out of scope.
        std::thread save([&] { saved.set_value(PlyWriter(path).saveScene(scene)); });
        const bool finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        int reader = -1;
        if (!finished) // a writer that opened the FIFO blocking waits for a reader: give it one
            reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // The join has to come before the assertion, which returns from the test on failure:
        // destroying a thread that is still joinable would terminate the whole program.
        save.join();
        if (reader >= 0)
            ::close(reader);
        ASSERT_TRUE(finished) << "the save blocked";
        EXPECT_FALSE(result.get());
        EXPECT_TRUE(log.contains("[ERROR] Could not save Ply. File I/O error."));
    }
    ::unlink(fifo.c_str());
    ::rmdir(dir.c_str());

    // A regular file that exists is emptied; a missing one is created.
    const std::string existing = tempPath("existing");
    // The stream is a temporary that closes at the end of the statement, so the old text is in the
    // file before the writer opens it.
    std::ofstream(existing) << "old text that is longer than what is saved over it, "
                               "old text that is longer than what is saved over it\n";
    EXPECT_TRUE(PlyWriter(existing).saveScene(scene));
    const std::string created = tempPath("created");
    ::unlink(created.c_str());
    EXPECT_TRUE(PlyWriter(created).saveScene(scene));
    EXPECT_EQ(readFile(existing), readFile(created));
    // Two unreadable files would also compare equal, as empty strings, so this check confirms that
    // a document was really written.
    EXPECT_THAT(readFile(created), StartsWith("ply\n"));
}
