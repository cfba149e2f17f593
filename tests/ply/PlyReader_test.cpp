/*
 * Loads PLY files through PlyReader into a SceneManager and checks what comes out: streams,
 * primitives, nodes, camera, events, log lines and memory use. The usual path is text written to a
 * temporary file, then loadScene, then a look at the scene through its geometry manager and nodes.
 * The Reader fixture owns the scene, the recorders and the directory, and helpers above the tests
 * turn a mesh into values that compare easily. Tests that load several files mostly make a scene
 * of their own per load and stop it when done. Expected results come from hand-written values,
 * from a reference parser, from PlyParser itself, or from a second load under other conditions.
 * Three tests also run a load against other threads, larger thread counts or files that change
 * underneath it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include "ply/PeakMemory.h"
#include "ply/PlyParser.h"
#include "ply/PlyReader.h"
#include "scene/Camera.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/DataDir.h"
#include "support/EventRecorder.h"
#include "support/PlyReference.h"

using namespace velmaris::scene;
using velmaris::core::event::EventManager;
using velmaris::ply::PlyParser;
using velmaris::ply::PlyReader;
using velmaris::testing::EventRecorder;
using velmaris::testing::LogRecorder;

namespace fs = boost::filesystem;

namespace {

// Members are built in the order they are declared, which matters here: the event manager comes
// first, the recorder attaches to it next, and the scene that sends the events follows. Moving the
// scene above the recorder would change what the recorder sees.
struct Reader : ::testing::Test {
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    EventRecorder recorder{events, {"NodeNewChild", "SceneTopologyUpdate", "SceneNewCamera", "SceneUpdate",
                                    "NodeTransformationUpdate", "CameraUpdated"}};
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    LogRecorder log{"PlySupport.log"};
    // Boost replaces the percent signs with random hexadecimal digits, so test processes running
    // at the same time do not write into one another's directory.
    fs::path dir = fs::temp_directory_path() / fs::unique_path("velmaris-ply-%%%%-%%%%-%%%%");

    Reader()
    {
        fs::create_directories(dir);
        recorder.clear(); // the scene's own defaults
    }
    // Runs after the test body even when an ASSERT ended it early, so the scene is stopped and the
    // directory removed in that case too.
    ~Reader() override
    {
        scene->stop();
        // The overload with an error code reports a failed removal here instead of throwing. An
        // exception leaving a destructor would end the whole test program.
        boost::system::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Returns the full path of the file. The stream is a temporary that dies at the end of its
    // statement, so the text is flushed and the file closed before the path reaches a reader.
    // Binary mode keeps the bytes exactly as given.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The file name is fixed, so a second call in one test overwrites the first file. Tests that
    // need several files at once call write with names of their own.
    bool load(const std::string& text) { return PlyReader(write("model.ply", text)).loadScene(scene); }

    // Uses EXPECT because an ASSERT cannot return from a function with a result. The pointer is
    // null when the scene holds no geometry or when the first one is not a Mesh, so a caller that
    // must not crash checks it before use.
    boost::shared_ptr<Mesh> onlyMesh()
    {
        std::vector<boost::shared_ptr<IGeometry>> geometries;
        scene->getGeometryManager()->getGeometries(geometries);
        EXPECT_EQ(geometries.size(), 1u);
        return geometries.empty() ? boost::shared_ptr<Mesh>() : boost::dynamic_pointer_cast<Mesh>(geometries[0]);
    }
};

// Gives an empty string when the file cannot be opened; no error is raised.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> streamNames(const boost::shared_ptr<Mesh>& mesh)
{
    std::vector<std::string> names;
    for (const boost::shared_ptr<Stream>& stream : mesh->getStreams())
        names.push_back(stream->name);
    return names;
}

// Reduces the mappings to (semantic, offset) pairs, which can be compared with a literal list. The
// stream pointers are left out and need a check of their own.
std::vector<std::pair<StreamSemantic, int>> vertexMappings(const boost::shared_ptr<Mesh>& mesh)
{
    std::vector<std::pair<StreamSemantic, int>> mappings;
    for (const StreamMapping& mapping : mesh->getVertices())
        mappings.emplace_back(mapping.semantic, mapping.offset);
    return mappings;
}

// Stops before end_header so that a test can add its face element first. A vertex row under it
// takes 3 + 3 + 2 + 4 = 12 numbers: position, normal, texture coordinates, colour.
const std::string fullVertexHeader = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                     "property float z\nproperty float nx\nproperty float ny\nproperty float nz\n"
                                     "property float u\nproperty float v\nproperty uchar red\nproperty uchar green\n"
                                     "property uchar blue\nproperty uchar alpha\n";

} // namespace

TEST_F(Reader, LoadsAMeshANodeAndACamera)
{
    ASSERT_TRUE(load(fullVertexHeader + "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                        "0 0 0 0 0 1 0 0 255 0 0 255\n1 0 0 0 0 1 1 0 0 255 0 128\n"
                                        "0 1 0 0 0 1 0 1 0 0 255 0\n3 0 1 2\n"));
    EXPECT_TRUE(log.messages().empty());

    boost::shared_ptr<Mesh> mesh = onlyMesh();
    ASSERT_TRUE(mesh);
    // The identifier is generated, so its prefix is all that is compared here; the node's
    // identifier is later derived from whatever it turned out to be.
    EXPECT_EQ(mesh->getID().compare(0, 3, "VID"), 0);
    EXPECT_EQ(mesh->getName(), "");
    EXPECT_EQ(streamNames(mesh),
              (std::vector<std::string>{"positions_stream", "normals_stream", "uvs_stream", "colors_stream"}));
    const std::vector<boost::shared_ptr<Stream>> streams = mesh->getStreams();
    // Floats per vertex for positions, normals, texture coordinates and colours. With three
    // vertices the data sizes must be 9, 9, 6 and 12.
    const int strides[] = {3, 3, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(streams[i]->stride, strides[i]);
        EXPECT_EQ(streams[i]->count, 3);
        EXPECT_TRUE(streams[i]->keepDuplicates);
        EXPECT_EQ(streams[i]->data.size(), static_cast<std::size_t>(3 * strides[i]));
        EXPECT_EQ(mesh->getVertices()[i].stream, streams[i]);
    }
    EXPECT_EQ(std::vector<float>(streams[0]->data), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // Colours stay in the file's range of 0 to 255 and are not scaled to 0 to 1: the second vertex
    // keeps its alpha of 128.
    EXPECT_EQ(std::vector<float>(streams[3]->data), (std::vector<float>{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}));
    EXPECT_EQ(vertexMappings(mesh), (std::vector<std::pair<StreamSemantic, int>>{
                                        {POSITION, 0}, {NORMAL, 1}, {TEXCOORD, 2}, {COLOR, 3}}));

    ASSERT_EQ(mesh->getPrimitiveCount(), 1u);
    boost::shared_ptr<IMeshPrimitive> primitive = mesh->getPrimitive(0);
    EXPECT_EQ(primitive->getType(), IMeshPrimitive::TRIANGLES);
    EXPECT_EQ(primitive->getIndexStream(), (std::vector<unsigned int>{0, 1, 2}));
    // The primitive reaches the vertex data through a single VERTEX mapping at offset 0, so one
    // index per corner serves positions, normals, texture coordinates and colours alike.
    ASSERT_EQ(primitive->getStreamMapping().size(), 1u);
    const StreamMapping& vertex = primitive->getStreamMapping()[0];
    EXPECT_EQ(vertex.semantic, VERTEX);
    EXPECT_EQ(vertex.offset, 0);
    EXPECT_EQ(vertex.stream->name, "vertex_stream");
    EXPECT_EQ(vertex.stream->stride, 0);
    EXPECT_FALSE(vertex.stream->keepDuplicates);
    // The stream behind the VERTEX mapping belongs to the primitive's mapping and must not turn up
    // among the mesh's own data streams.
    EXPECT_EQ(std::count(streams.begin(), streams.end(), vertex.stream), 0);

    boost::shared_ptr<Node> root = scene->getRoot();
    ASSERT_EQ(root->getChildCount(), 2u);
    boost::shared_ptr<Node> node = root->getChildNode(0);
    EXPECT_EQ(node->getID(), mesh->getID() + "_node");
    ASSERT_EQ(node->getInstanceGeometryCount(), 1u);
    EXPECT_EQ(node->getInstanceGeometry(0)->getGeometry(), mesh);
    ASSERT_TRUE(node->getInstanceGeometry(0)->getMaterial(InstanceGeometry::DEFAULT_SYMBOL));
    EXPECT_EQ(node->getInstanceGeometry(0)->getMaterial(InstanceGeometry::DEFAULT_SYMBOL)->getMaterialID(),
              "defaultMaterial");

    // The bounds of the root, origin included, run from (0, 0, 0) to (1, 1, 0).
    const float size = std::sqrt(2.0f);
    boost::shared_ptr<Node> cameraNode = root->getChildNode(1);
    EXPECT_EQ(cameraNode->getID(), "camera_node");
    EXPECT_EQ(scene->getNodeByID("camera_node"), cameraNode);
    EXPECT_EQ(cameraNode->getTranslation().vector(), Eigen::Vector3f(0, 0, size));
    ASSERT_EQ(scene->getCameraCount(), 1u);
    boost::shared_ptr<Camera> camera = scene->getCameraAt(0);
    EXPECT_EQ(cameraNode->getInstanceCamera(0), camera);
    EXPECT_FLOAT_EQ(camera->getZFar(), size * 10);
    EXPECT_FLOAT_EQ(camera->getZNear(), size * 0.001f);

    // The node arrives under the root before the camera is made.
    std::vector<std::string> types = recorder.types();
    // Keeps two kinds of event and drops the rest, so the check covers their order and not how
    // many transformation or update events come between them.
    types.erase(std::remove_if(types.begin(), types.end(),
                               [](const std::string& t) { return t != "NodeNewChild" && t != "SceneNewCamera"; }),
                types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"NodeNewChild", "NodeNewChild", "SceneNewCamera"}));
    const auto all = recorder.get();
    // The payload is the parent's identifier, a comma and the child's. The first such event must
    // name the mesh node, which proves that it was attached before the camera node.
    const auto firstChild = std::find_if(all.begin(), all.end(), [](const auto& e) { return e.first == "NodeNewChild"; });
    ASSERT_NE(firstChild, all.end());
    EXPECT_EQ(firstChild->second, root->getID() + "," + node->getID());
}

// Without normals the texture coordinates are the second stream, at place 1, yet their mapping
// keeps offset 2. The header also has no format line and its face element no property list, and
// the file must load all the same.
TEST_F(Reader, StreamOffsetsBelongToTheStreamNotToItsPlace)
{
    ASSERT_TRUE(load("ply\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                     "property float u\nproperty float v\nelement face 1\nend_header\n"
                     "0 0 0 0 0\n1 0 0 1 0\n0 1 0 0 1\n3 0 1 2\n"));
    boost::shared_ptr<Mesh> mesh = onlyMesh();
    EXPECT_EQ(streamNames(mesh), (std::vector<std::string>{"positions_stream", "uvs_stream"}));
    EXPECT_EQ(vertexMappings(mesh), (std::vector<std::pair<StreamSemantic, int>>{{POSITION, 0}, {TEXCOORD, 2}}));
}

// A single face with four corners turns the whole mesh into one POLYGONS primitive; the triangles
// around it are not split off into a primitive of their own.
TEST_F(Reader, OneQuadAmongTrianglesMakesAPolygonPrimitive)
{
    ASSERT_TRUE(load("ply\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
                     "element face 3\nend_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0.5 1\n"
                     "3 0 1 4\n4 0 1 2 3\n3 2 3 4\n"));
    boost::shared_ptr<Mesh> mesh = onlyMesh();
    ASSERT_EQ(mesh->getPrimitiveCount(), 1u);
    boost::shared_ptr<PolygonMeshPrimitive> polygons =
        boost::dynamic_pointer_cast<PolygonMeshPrimitive>(mesh->getPrimitive(0));
    ASSERT_TRUE(polygons);
    EXPECT_EQ(polygons->getType(), IMeshPrimitive::POLYGONS);
    // Pairs of corner count and position of the first index: the faces have 3, 4 and 3 corners, so
    // they start at 0, 3 and 7 in the ten indices below.
    EXPECT_EQ(polygons->getPolygonStream(), (std::vector<std::uint32_t>{3, 0, 4, 3, 3, 7}));
    EXPECT_EQ(polygons->getIndexStream(), (std::vector<unsigned int>{0, 1, 4, 0, 1, 2, 3, 2, 3, 4}));
    EXPECT_EQ(polygons->getCount(), 3u);
    // Counts corners after splitting into triangles: the quad becomes two triangles and adds 6, so
    // the total is 12 although there are 10 indices.
    EXPECT_EQ(polygons->getTotalVertexCount(), 3 + 6 + 3);
}

// With no faces there are no indices to take bounds from, so the vertices themselves must give the
// size that places the camera.
TEST_F(Reader, VerticesWithoutFacesAreAPointSetThatStillCounts)
{
    ASSERT_TRUE(load("ply\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\nend_header\n"
                     "-1 0 2\n3 4 -2\n"));
    boost::shared_ptr<Mesh> mesh = onlyMesh();
    EXPECT_EQ(mesh->getPrimitiveCount(), 0u);
    boost::shared_ptr<Node> node = scene->getNodeByID(mesh->getID() + "_node");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getInstanceGeometry(0)->getGeometry(), mesh);
    // (-1, 0, -2) to (3, 4, 2): a size of sqrt(48).
    const float size = std::sqrt(48.0f);
    EXPECT_FLOAT_EQ(scene->getCameraAt(0)->getZFar(), size * 10);
    EXPECT_FLOAT_EQ(scene->getNodeByID("camera_node")->getTranslation().z(), size);
}

// One point at the origin gives a box with no extent. Planes derived from a size of 0 would both
// be 0, so the camera must keep the planes it was created with and its node must stay at the
// origin.
TEST_F(Reader, ASceneOfSizeZeroKeepsTheCamerasDefaults)
{
    ASSERT_TRUE(load("ply\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n"
                     "0 0 0\n"));
    // The defaults are read from a new camera in a separate scene, so the test holds no copy of
    // their values and adds no second camera to the scene it checks.
    boost::shared_ptr<SceneManager> other = boost::make_shared<SceneManager>();
    boost::shared_ptr<Camera> fresh = other->getCameraByID(other->createNewCamera(Camera::PERSPECTIVE, "c", ""));
    other->stop();
    boost::shared_ptr<Camera> camera = scene->getCameraAt(0);
    EXPECT_EQ(camera->getZNear(), fresh->getZNear());
    EXPECT_EQ(camera->getZFar(), fresh->getZFar());
    EXPECT_EQ(scene->getNodeByID("camera_node")->getTranslation().vector(), Eigen::Vector3f::Zero());
}

// Sends all the bad inputs to one and the same scene, so anything a refused load left behind would
// still be there for the checks after the loop.
TEST_F(Reader, EveryFailureIsLoggedAndLeavesTheSceneAsItWas)
{
    const std::string triangleHeader = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                       "property float y\nproperty float z\nelement face 1\nend_header\n";
    struct Case {
        std::string text;
        PlyParser::Status status;
    };
    // Each text breaks one rule. The triangle cases differ from a valid file in one place: a
    // missing third index, a coordinate that is not finite, index 3 where three vertices allow 0
    // to 2, and a negative index.
    const Case cases[] = {
        {"PLY\nend_header\n", PlyParser::NOT_PLY},
        {"ply\nformat binary_big_endian 1.0\nend_header\n", PlyParser::BINARY_FORMAT},
        {"ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n", PlyParser::HEADER_NOT_TERMINATED},
        {"ply\nelement vertex three\nend_header\n", PlyParser::BAD_ELEMENT_COUNT},
        {"ply\nelement vertex 2000000000\nproperty float x\nend_header\n1\n", PlyParser::COUNT_TOO_LARGE},
        {triangleHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1\n", PlyParser::BODY_TOO_SHORT},
        {triangleHeader + "0 0 0\n1 0 0\n0 1 nan\n3 0 1 2\n", PlyParser::BAD_VALUE},
        {triangleHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", PlyParser::FACE_INDEX_OUT_OF_RANGE},
        {triangleHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n", PlyParser::FACE_INDEX_OUT_OF_RANGE},
    };
    std::vector<std::pair<std::string, std::string>> paths; // path, expected line
    // The number of paths collected so far makes the file names distinct: case0.ply, case1.ply and
    // so on. The expected log line is taken from the parser's own message for the status.
    for (const Case& c : cases)
        paths.emplace_back(write("case" + std::to_string(paths.size()) + ".ply", c.text), PlyParser::message(c.status));
    const std::string ioError = "[ERROR] Could not load Ply. File I/O error.";
    paths.emplace_back((dir / "missing.ply").string(), ioError);
    // A directory and a character device exist and yet are not regular files; they must end with
    // the same line as a missing file.
    paths.emplace_back(dir.string(), ioError);
    paths.emplace_back("/dev/null", ioError);
    const std::string fifo = (dir / "fifo.ply").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.emplace_back(fifo, ioError); // would block a reader that opened it

    for (const auto& entry : paths) {
        SCOPED_TRACE(entry.first);
        // Cleared before each load, so the comparison below demands exactly one line from this
        // load and none left over from the one before.
        log.clear();
        EXPECT_FALSE(PlyReader(entry.first).loadScene(scene));
        EXPECT_EQ(log.messages(), std::vector<std::string>{entry.second});
    }

    // Nothing of the scene changed, not even its identifier counter.
    EXPECT_EQ(recorder.get().size(), 0u);
    EXPECT_EQ(scene->getGeometryManager()->getCount(), 0u);
    EXPECT_EQ(scene->getCameraCount(), 0u);
    EXPECT_EQ(scene->getCameraInstanceCount(), 0u);
    EXPECT_FALSE(scene->getNodeByID("camera_node"));
    boost::shared_ptr<SceneManager> fresh = boost::make_shared<SceneManager>();
    // Both scenes draw their next identifier here. Had a refused load drawn one, this scene would
    // be ahead of the fresh one and the two would differ.
    EXPECT_EQ(scene->generateID(), fresh->generateID());
    fresh->stop();
}

TEST_F(Reader, DataAfterTheLastElementIsAcceptedButNotRead)
{
    // A valid file followed by half a gigabyte of zero bytes (a sparse file:
    // nothing on disk). Only the bytes the elements need are read.
    const std::string path = write("tail.ply", "ply\nelement vertex 3\nproperty float x\nproperty float y\n"
                                               "property float z\nelement face 1\nend_header\n0 0 0\n1 0 0\n"
                                               "0 1 0\n3 0 1 2\n");
    // Makes the file longer, not shorter: 512 << 20 is 536,870,912 bytes, and the added part reads
    // as zeros.
    ASSERT_EQ(::truncate(path.c_str(), 512LL << 20), 0);
    bool loaded = false;
    const long long growth = velmaris::testing::peakMemoryGrowth([&] { loaded = PlyReader(path).loadScene(scene); });
    // Checked before the possible skip below, so the load itself is still tested where memory
    // cannot be measured.
    ASSERT_TRUE(loaded);
    EXPECT_EQ(onlyMesh()->getStreams()[0]->count, 3);
    if (growth < 0)
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    // The limit is 32 MiB, a sixteenth of the file. Reading through the tail would bring in far
    // more than that.
    EXPECT_LT(growth, 32LL << 20);
}

TEST_F(Reader, ARefusedFileCostsNoMoreMemoryThanReadingIt)
{
    // 20,000,000 colours declared (320 MB of tables) over a body of 20 MB of
    // blanks, read by one thread and by several.
    const std::string path =
        write("blank.ply", "ply\nelement vertex 20000000\nproperty uchar red\nend_header\n" + std::string(20000000, ' '));
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        log.clear();
        // Starts as true so that the check for a refusal cannot pass unless the load ran and
        // returned false.
        bool loaded = true;
        const long long growth = velmaris::testing::peakMemoryGrowth([&] {
            PlyReader reader(path);
            reader.setThreadCount(threads);
            loaded = reader.loadScene(scene);
        });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(log.messages(), std::vector<std::string>{PlyParser::message(PlyParser::BODY_TOO_SHORT)});
        if (growth < 0)
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        // 40 MiB leaves room for the 20 MB file but not for the 320 MB of tables, so reserving and
        // filling them before the body is known to be good would fail here.
        EXPECT_LT(growth, 40LL << 20); // the mapped file's pages and a little more
    }
}

TEST_F(Reader, APathSwappedForAFifoNeverBlocksTheOpen)
{
    // One thread keeps renaming a regular file and a FIFO onto the same path
    // while readers are made on it. A reader that opened the FIFO blocking
    // would wait for a writer forever; the watchdog opens the FIFOs for
    // writing whenever the readers stop making progress, and counts that.
    const std::string path = (dir / "swapped.ply").string();
    const std::string regular = (dir / "regular.ply").string();
    const std::string fifo = (dir / "fifo").string();
    // The three counters are shared between threads. The flag ends both helper loops, the load
    // loop raises progress, and the watchdog counts the readers it had to release.
    std::atomic<bool> done{false};
    std::atomic<long> progress{0};
    std::atomic<int> unblocked{0};
    const std::string link = (dir / "fifo_link").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread swapper([&] {
        // Starts with the regular file and then alternates. The alternation matters to the FIFO
        // step, since rename does nothing when both names already refer to the same file.
        for (bool toFifo = false; !done; toFifo = !toFifo) {
            if (toFifo) { // the FIFO keeps its own name, so the watchdog finds it
                ::link(fifo.c_str(), link.c_str());
                ::rename(link.c_str(), path.c_str());
            } else {
                // The temporary stream is closed before the rename, and rename replaces the path
                // in one step, so a reader meets a complete file or the FIFO. The text is not PLY,
                // so no load succeeds and the scene stays small.
                std::ofstream(regular) << "not a ply file\n";
                ::rename(regular.c_str(), path.c_str());
            }
        }
    });
    std::thread watchdog([&] {
        // No progress value equals -1, so the first check cannot be taken for a stall.
        long seen = -1;
        for (int tick = 1; !done; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Sleeps are 10 ms but the stall check runs on every 50th tick, about twice a second.
            // The short sleep lets the thread notice the end of the test quickly.
            if (tick % 50 != 0)
                continue;
            if (progress == seen) {
                // Opening a FIFO for writing without blocking fails when nobody has it open for
                // reading. A valid descriptor therefore means a reader is holding it, and this
                // same open releases a reader that was stuck in its own open.
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) {
                    ::close(writer);
                    ++unblocked;
                }
            }
            seen = progress;
        }
    });
    velmaris::core::logger::Logger::active = false; // thousands of refusals
    // The results are ignored because a refusal is expected whichever file is met. What counts is
    // that the loop gets through all 20,000 loads without help.
    for (int i = 0; i < 20000; ++i, ++progress)
        PlyReader(path).loadScene(scene);
    // The switch is shared by the whole program, so it has to be turned on again or later tests
    // that compare log lines would find none.
    velmaris::core::logger::Logger::active = true;
    // Must be set before the joins, since both helper threads run until they see it.
    done = true;
    swapper.join();
    watchdog.join();
    EXPECT_EQ(unblocked, 0);
}

// The file exists, so the refusal comes from the null scene pointer. That is an error of the
// caller and not of the file, and it must leave the log empty.
TEST_F(Reader, AnEmptySceneIsRefusedWithoutALogLine)
{
    EXPECT_FALSE(PlyReader(write("a.ply", "ply\nend_header\n")).loadScene(boost::shared_ptr<SceneManager>()));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(Reader, TwoLoadsMakeTwoMeshesAndShareTheCameraNode)
{
    const std::string path = write("t.ply", "ply\nelement vertex 3\nproperty float x\nproperty float y\n"
                                            "property float z\nelement face 1\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
                                            "3 0 1 2\n");
    // The same reader twice reads the file afresh: a second, equal mesh.
    PlyReader reader(path);
    ASSERT_TRUE(reader.loadScene(scene));
    ASSERT_TRUE(reader.loadScene(scene));
    ASSERT_TRUE(PlyReader(path).loadScene(scene));
    std::vector<boost::shared_ptr<IGeometry>> geometries;
    scene->getGeometryManager()->getGeometries(geometries);
    ASSERT_EQ(geometries.size(), 3u);
    for (const boost::shared_ptr<IGeometry>& geometry : geometries) {
        boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometry);
        ASSERT_EQ(mesh->getStreams().size(), 1u);
        EXPECT_EQ(mesh->getStreams()[0]->count, 3);
        EXPECT_EQ(mesh->getPrimitive(0)->getIndexStream(), (std::vector<unsigned int>{0, 1, 2}));
        EXPECT_TRUE(scene->getNodeByID(mesh->getID() + "_node"));
    }
    // One camera node under the root, with a camera from each load.
    EXPECT_EQ(scene->getRoot()->getChildCount(), 4u);
    EXPECT_EQ(scene->getCameraCount(), 3u);
    EXPECT_EQ(scene->getNodeByID("camera_node")->getInstanceCameraCount(), 3u);
}

TEST_F(Reader, EveryRealFileLoadsWithTheWordByWordResult)
{
    VELMARIS_REQUIRE_DATA_DIR();
    for (const char* name : {"bun_zipper.ply", "bun_zipper_res4.ply", "sofa_ascii.ply", "icosahedron_ascii.ply",
                             "platonic_shelf_ascii.ply"}) {
        SCOPED_TRACE(name);
        const std::string path = velmaris::testing::plyDataFile(name);
        velmaris::testing::ReferencePly ref;
        // The expected values come from a separate parser over the same bytes, and the file has to
        // be valid for that parser before the reader is tried.
        ASSERT_EQ(velmaris::testing::referencePlyParse(readFile(path), ref), PlyParser::OK);

        // A scene per file keeps the geometry count at one and makes the first camera the one that
        // belongs to this file.
        boost::shared_ptr<SceneManager> own = boost::make_shared<SceneManager>();
        ASSERT_TRUE(PlyReader(path).loadScene(own));
        std::vector<boost::shared_ptr<IGeometry>> geometries;
        own->getGeometryManager()->getGeometries(geometries);
        ASSERT_EQ(geometries.size(), 1u);
        boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometries[0]);

        // Streams: the reference values, bit for bit.
        const std::vector<float>* values[] = {&ref.positions, &ref.normals, &ref.uvs, &ref.colors};
        const char* names[] = {"positions_stream", "normals_stream", "uvs_stream", "colors_stream"};
        std::size_t present = 0;
        for (int i = 0; i < 4; ++i) {
            boost::shared_ptr<Stream> stream = mesh->getStream(names[i]);
            // A stream must exist exactly when the reference found values for it; an empty stream
            // in place of a missing one fails here.
            ASSERT_EQ(static_cast<bool>(stream), !values[i]->empty()) << names[i];
            if (!stream)
                continue;
            ++present;
            ASSERT_EQ(stream->data.size(), values[i]->size());
            // Compares bytes and not numbers, so 0 and -0 count as different. The size check above
            // keeps the comparison inside both arrays.
            EXPECT_EQ(std::memcmp(stream->data.data(), values[i]->data(), values[i]->size() * sizeof(float)), 0);
            EXPECT_EQ(stream->count, static_cast<int>(ref.vertexCount));
        }
        EXPECT_EQ(mesh->getStreams().size(), present);

        // Primitive: every index in file order; polygons with their (count, first) pairs.
        std::vector<unsigned int> indices;
        std::vector<std::uint32_t> pairs;
        bool triangles = true;
        for (const auto& face : ref.faces) {
            // The pair is recorded before the face's indices are appended, while the size of the
            // index list is still the place where the face begins. Faces of 3 and 4 corners give
            // (3, 0) and (4, 3).
            pairs.push_back(static_cast<std::uint32_t>(face.size()));
            pairs.push_back(static_cast<std::uint32_t>(indices.size()));
            indices.insert(indices.end(), face.begin(), face.end());
            triangles = triangles && face.size() == 3;
        }
        ASSERT_EQ(mesh->getPrimitiveCount(), 1u);
        boost::shared_ptr<IMeshPrimitive> primitive = mesh->getPrimitive(0);
        EXPECT_EQ(primitive->getIndexStream(), indices);
        EXPECT_EQ(primitive->getType(), triangles ? IMeshPrimitive::TRIANGLES : IMeshPrimitive::POLYGONS);
        if (!triangles) {
            boost::shared_ptr<PolygonMeshPrimitive> polygons =
                boost::dynamic_pointer_cast<PolygonMeshPrimitive>(primitive);
            ASSERT_TRUE(polygons);
            EXPECT_EQ(polygons->getPolygonStream(), pairs);
        }

        // Camera: the size of the indexed positions' box with the origin
        // (the root and the camera node sit there).
        Eigen::Vector3f low = Eigen::Vector3f::Zero(), high = Eigen::Vector3f::Zero();
        // Walks the indices and not the positions, so a vertex that no face uses does not widen
        // the box.
        for (unsigned int index : indices) {
            const Eigen::Vector3f p(ref.positions[3 * index], ref.positions[3 * index + 1], ref.positions[3 * index + 2]);
            low = low.cwiseMin(p);
            high = high.cwiseMax(p);
        }
        const float size = (high - low).norm();
        // A size of zero would leave the camera at its defaults, and the three checks below would
        // then not apply.
        ASSERT_GT(size, 0.0f);
        EXPECT_FLOAT_EQ(own->getCameraAt(0)->getZFar(), size * 10);
        EXPECT_FLOAT_EQ(own->getCameraAt(0)->getZNear(), size * 0.001f);
        EXPECT_FLOAT_EQ(own->getNodeByID("camera_node")->getTranslation().z(), size);
        own->stop();
    }
}

TEST_F(Reader, TheTrianglesBoxIsTheOneThePrimitiveFindsItself)
{
    // The reader hands the box it learnt while reading the indices to the
    // primitive; one that walks the indices itself must find the same bits.
    std::vector<std::string> paths;
    // Where the data directory is absent these files are left out, and the test still runs on the
    // corpus and on the file written below.
    for (const char* name : {"bun_zipper.ply", "sofa_ascii.ply", "icosahedron_ascii.ply"})
        if (velmaris::testing::dataDirAvailable())
            paths.push_back(velmaris::testing::plyDataFile(name));
    for (fs::directory_iterator it(std::string(VELMARIS_FUZZ_DIR) + "/corpus"), end; it != end; ++it)
        paths.push_back(it->path().string());
    // Zeros of both signs meet in x and y, and the two faces visit them in different orders. 0 and
    // -0 compare equal, so which sign ends up in the box depends on the order and form of the
    // comparisons; the byte comparison below shows any difference.
    paths.push_back(write("zeros.ply", "ply\nelement vertex 3\nproperty float x\nproperty float y\n"
                                       "property float z\nelement face 2\nend_header\n0 -0 5\n-0 0 -5\n0 0 0\n"
                                       "3 1 0 2\n3 2 0 1\n"));
    std::size_t compared = 0;
    for (const std::string& path : paths) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(path + ", threads " + std::to_string(threads));
            boost::shared_ptr<SceneManager> own = boost::make_shared<SceneManager>();
            PlyReader reader(path);
            reader.setThreadCount(threads);
            // The corpus may hold files that do not load or that hold no triangles. They are
            // passed over here, and the count at the end guards against passing over too much.
            if (reader.loadScene(own)) {
                std::vector<boost::shared_ptr<IGeometry>> geometries;
                own->getGeometryManager()->getGeometries(geometries);
                boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometries.at(0));
                if (mesh->getPrimitiveCount() == 1 && mesh->getPrimitive(0)->getType() == IMeshPrimitive::TRIANGLES) {
                    boost::shared_ptr<IMeshPrimitive> loaded = mesh->getPrimitive(0);
                    // Gets the same mesh, mapping and indices as the loaded primitive but no box,
                    // so it has to work out its own.
                    TriangleMeshPrimitive walked(mesh, loaded->getStreamMapping(), loaded->getIndexStream());
                    for (int i = 0; i < 3; ++i) {
                        const float a[] = {loaded->getBVMin()[i], loaded->getBVMax()[i]};
                        const float b[] = {walked.getBVMin()[i], walked.getBVMax()[i]};
                        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "component " << i;
                    }
                    ++compared;
                }
            }
            own->stop();
        }
    }
    // The file written above accounts for two comparisons, one per thread count, so at least one
    // other file must have been compared as well.
    EXPECT_GT(compared, 2u);
}

TEST_F(Reader, FuzzSeedsAndFoundInputsLoadOrFailWithTheSceneUntouched)
{
    std::size_t files = 0;
    for (const char* folder : {"/corpus", "/regressions"}) {
        const fs::path path(std::string(VELMARIS_FUZZ_DIR) + folder);
        if (!fs::is_directory(path))
            continue;
        for (fs::directory_iterator it(path), end; it != end; ++it) {
            if (!fs::is_regular_file(it->path()))
                continue;
            SCOPED_TRACE(it->path().string());
            const std::string text = readFile(it->path().string());
            velmaris::ply::PlyData data;
            // Parsing the same bytes in memory settles whether the file is good, and the reader,
            // which goes through the file system, has to reach the same verdict.
            const bool good = PlyParser::parse(text.data(), text.size(), data) == PlyParser::OK;
            boost::shared_ptr<SceneManager> own = boost::make_shared<SceneManager>();
            EXPECT_EQ(PlyReader(it->path().string()).loadScene(own), good);
            if (good) {
                boost::shared_ptr<Mesh> mesh;
                std::vector<boost::shared_ptr<IGeometry>> geometries;
                own->getGeometryManager()->getGeometries(geometries);
                ASSERT_EQ(geometries.size(), 1u);
                mesh = boost::dynamic_pointer_cast<Mesh>(geometries[0]);
                // The result is thrown away. The call makes each primitive work through the loaded
                // data, so that trouble with unusual but accepted input appears here.
                for (unsigned int i = 0; i < mesh->getPrimitiveCount(); ++i)
                    mesh->getPrimitive(i)->getPrimitives();
            } else {
                EXPECT_EQ(own->getGeometryManager()->getCount(), 0u);
                EXPECT_EQ(own->getCameraCount(), 0u);
            }
            own->stop();
            ++files;
        }
    }
    // Without this the test would pass on missing or empty folders.
    EXPECT_GT(files, 0u);
}

// A grid of n × n vertices, two triangles per cell: a file large enough that
// a load takes a while.
std::string gridText(int n)
{
    // The declared counts must match the loops below: n = 400 gives 160,000 vertices and 2 × 399 ×
    // 399 = 318,402 triangles.
    std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(n * n) +
                       "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                       std::to_string(2 * (n - 1) * (n - 1)) + "\nproperty list uchar int vertex_indices\nend_header\n";
    // The return value of snprintf is used as the length to append, which holds only while the
    // text fits. The longest text is a pair of face lines; with indices of up to ten digits it
    // takes 70 characters.
    char line[96];
    // The exclusive or gives an uneven surface: i = 5 and j = 3 give 6, so that vertex is written
    // as 0.005 0.003 0.06.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            text.append(line, std::snprintf(line, sizeof line, "%g %g %g\n", i * 0.001, j * 0.001, (i ^ j) * 0.01));
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // The cell's first corner. For n = 3 and v = 0 the two triangles are 0 1 4 and 0 4 3,
            // which share the diagonal from 0 to 4.
            const int v = j * n + i;
            text.append(line, std::snprintf(line, sizeof line, "3 %d %d %d\n3 %d %d %d\n", v, v + 1, v + n + 1, v,
                                            v + n + 1, v + n));
        }
    return text;
}

TEST_F(Reader, FileTruncatedByAnotherWriterDuringTheLoadIsLoadedWholeOrRefused)
{
    // Another thread cuts the mapped file to 1 kB at a different moment of
    // each load, from its start to past its end. The pages past the cut
    // fault; the load must end without a signal, with the whole mesh or
    // with the I/O error line and the scene untouched.
    const std::string text = gridText(400);
    const std::string path = write("cut.ply", text);
    std::vector<float> positions;
    std::vector<unsigned int> indices;
    // One undisturbed load supplies the expected mesh and also the time scale for the cuts, so the
    // cuts spread over a load on slow and fast machines alike.
    const auto start = std::chrono::steady_clock::now();
    {
        boost::shared_ptr<SceneManager> whole = boost::make_shared<SceneManager>();
        ASSERT_TRUE(PlyReader(path).loadScene(whole));
        std::vector<boost::shared_ptr<IGeometry>> geometries;
        whole->getGeometryManager()->getGeometries(geometries);
        boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometries.at(0));
        // Copied out of the scene, because the scene is stopped and released at the end of this
        // block while the values are needed in each round.
        positions = mesh->getStreams().at(0)->data;
        indices = mesh->getPrimitive(0)->getIndexStream();
        whole->stop();
    }
    const auto loadTime = std::chrono::steady_clock::now() - start;

    const int loads = 30;
    int refused = 0;
    for (int k = 0; k < loads; ++k) {
        SCOPED_TRACE("load " + std::to_string(k));
        {
            // The previous round left the file at 1,024 bytes, so it is written anew. The block
            // closes the stream, and with it flushes the text, before the cutting thread starts.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        // Holds the cutting thread back until the reader has been made, so the time taken to start
        // a thread does not shift the cut.
        std::atomic<bool> go{false};
        std::thread cutter([&] {
            while (!go.load())
                std::this_thread::yield();
            // Round 0 cuts at once, round 15 after half the measured time and round 29 close to
            // its end.
            std::this_thread::sleep_for(loadTime * k / loads);
            ASSERT_EQ(::truncate(path.c_str(), 1024), 0);
        });
        boost::shared_ptr<SceneManager> own = boost::make_shared<SceneManager>();
        log.clear();
        PlyReader reader(path);
        go = true;
        const bool loaded = reader.loadScene(own);
        // Joined before the results are examined and before the next round rewrites the file; a
        // late cut would otherwise fall on the next round's text.
        cutter.join();
        if (loaded) {
            std::vector<boost::shared_ptr<IGeometry>> geometries;
            own->getGeometryManager()->getGeometries(geometries);
            boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometries.at(0));
            EXPECT_TRUE(mesh->getStreams().at(0)->data == positions);
            EXPECT_TRUE(mesh->getPrimitive(0)->getIndexStream() == indices);
        } else {
            ++refused;
            // A cut before the reader took the file's size leaves a short file, refused as such.
            ASSERT_EQ(log.messages().size(), 1u);
            // Searching backwards from position 0 can match at the start alone, so this tests the
            // prefix. The rest of the line varies with the moment of the cut.
            EXPECT_EQ(log.messages()[0].rfind("[ERROR] Could not load Ply. ", 0), 0u) << log.messages()[0];
            EXPECT_EQ(own->getGeometryManager()->getCount(), 0u);
            EXPECT_EQ(own->getCameraCount(), 0u);
        }
        own->stop();
    }
    // How many loads are refused depends on timing, so the number is recorded with the test result
    // and not checked.
    RecordProperty("refused", refused);
}

TEST_F(Reader, LargeMeshesAndRangeScansLoadTheSameOnOneThreadAndOnMany)
{
    // A range scan: points for most cells of a grid, then one range_grid
    // line per cell, which the reader skips.
    std::string scan = "ply\nformat ascii 1.0\nelement vertex 171428\nproperty float x\nproperty float y\n"
                       "property float z\nelement range_grid 200000\nproperty list uchar int vertex_indices\n"
                       "end_header\n";
    char line[96];
    // Every seventh cell is left out. Of 200,000 cells 28,572 are multiples of 7, which leaves the
    // 171,428 points the header declares. Cell 8 gives 0.0024 -0 0.08, so the file holds negative
    // zeros as well.
    for (int c = 0, points = 0; c < 200000; ++c)
        if (c % 7 != 0 && points++ < 171428)
            scan.append(line, std::snprintf(line, sizeof line, "%g %g %g\n", (c % 500) * 0.0003, (c / 500) * -0.0007,
                                            (c % 13) * 0.01));
    // The counter advances for cells with a point alone, so it numbers the points in file order:
    // cell 0 gives 0, cell 1 gives 1 0, cell 7 gives 0 and cell 8 gives 1 6.
    for (int c = 0, k = 0; c < 200000; ++c)
        scan += c % 7 != 0 ? "1 " + std::to_string(k++) + "\n" : std::string("0\n");
    const std::string paths[] = {write("grid.ply", gridText(300)), write("scan.ply", scan)};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Slot 0 holds the result of one thread and slot 1 that of eight. They are copies, since
        // each round's scene is gone before the two are compared.
        std::vector<std::vector<float>> streams[2];
        std::vector<unsigned int> indices[2];
        const unsigned threads[2] = {1, 8};
        for (int k = 0; k < 2; ++k) {
            boost::shared_ptr<SceneManager> own = boost::make_shared<SceneManager>();
            PlyReader reader(path);
            reader.setThreadCount(threads[k]);
            ASSERT_TRUE(reader.loadScene(own));
            std::vector<boost::shared_ptr<IGeometry>> geometries;
            own->getGeometryManager()->getGeometries(geometries);
            boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometries.at(0));
            for (const boost::shared_ptr<Stream>& stream : mesh->getStreams())
                streams[k].push_back(stream->data);
            // The scan has no faces and so no primitive; both of its index lists stay empty and
            // compare equal.
            if (mesh->getPrimitiveCount() > 0)
                indices[k] = mesh->getPrimitive(0)->getIndexStream();
            own->stop();
        }
        ASSERT_EQ(streams[0].size(), streams[1].size());
        for (std::size_t s = 0; s < streams[0].size(); ++s) {
            // Equal sizes are required before the byte comparison, which would otherwise read past
            // the end of the shorter array. Comparing bytes means that a value must come out with
            // the same bits however the work was divided.
            ASSERT_EQ(streams[0][s].size(), streams[1][s].size());
            EXPECT_EQ(std::memcmp(streams[0][s].data(), streams[1][s].data(), streams[0][s].size() * sizeof(float)), 0);
        }
        EXPECT_TRUE(indices[0] == indices[1]);
    }
}
