// libFuzzer target of the PLY reader. On any input the fast parser must
// neither crash nor differ from the word-by-word reading, several threads
// must read it as one does, and the reader must
// agree with it: a file the parser takes loads into a scene with exactly the
// parsed values, and a file it refuses leaves the scene untouched.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "core/logger/Logger.h"
#include "ply/PlyParser.h"
#include "ply/PlyReader.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"
#include "support/PlyReference.h"

using velmaris::ply::PlyData;
using velmaris::ply::PlyParser;
using velmaris::ply::PlyReader;
using velmaris::scene::SceneManager;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "ply_fuzzer: %s\n", what.c_str());
    std::abort();
}

// The reader reads files: each input goes to a file of this process.
const std::string& inputPath()
{
    static const std::string path = "ply_fuzzer_input_" + std::to_string(getpid()) + ".ply";
    return path;
}

void writeInput(const std::string& text)
{
    std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Refused files must leave it as it is, so one scene serves them all.
boost::shared_ptr<SceneManager> untouchedScene()
{
    static boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    return scene;
}

void checkParser(const std::string& text, PlyParser::Status status, const PlyData& data)
{
    velmaris::testing::ReferencePly ref;
    const PlyParser::Status expected = velmaris::testing::referencePlyParse(text, ref);
    if (status == PlyParser::COUNT_TOO_LARGE) {
        if (expected == PlyParser::OK)
            fail("refused a count the file holds");
    } else if (status != expected) {
        fail("status " + std::to_string(status) + ", the word-by-word reading gives " + std::to_string(expected));
    } else if (status == PlyParser::OK) {
        const std::string difference = velmaris::testing::plyDifference(data, ref);
        if (!difference.empty())
            fail(difference);
    }
}

// Several threads over pieces of a few bytes: the same status and values.
void checkThreaded(const std::string& text, PlyParser::Status status, const PlyData& data)
{
    PlyParser::Options options;
    options.threads = 3;
    options.parallelThreshold = 0;
    options.bytesPerThread = 0;
    options.chunkSize = 1 + text.size() % 13;
    PlyData shared;
    if (PlyParser::parse(text.data(), text.size(), shared, options) != status)
        fail("several threads give another status");
    if (status != PlyParser::OK)
        return;
    const std::vector<float>* a[] = {&data.positions, &data.normals, &data.uvs, &data.colors};
    const std::vector<float>* b[] = {&shared.positions, &shared.normals, &shared.uvs, &shared.colors};
    for (int i = 0; i < 4; ++i)
        if (a[i]->size() != b[i]->size()
            || (!a[i]->empty() && std::memcmp(a[i]->data(), b[i]->data(), a[i]->size() * sizeof(float))))
            fail("several threads give other vertex values");
    if (shared.vertexCount != data.vertexCount || shared.faces.indices != data.faces.indices
        || shared.faces.sizes != data.faces.sizes || shared.faces.count != data.faces.count)
        fail("several threads give other faces");
    if (shared.boundsKnown && data.boundsKnown
        && (std::memcmp(shared.boundsMin, data.boundsMin, sizeof data.boundsMin)
            || std::memcmp(shared.boundsMax, data.boundsMax, sizeof data.boundsMax)))
        fail("several threads give another box");
}

void checkLoaded(const PlyData& data)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    if (!PlyReader(inputPath()).loadScene(scene))
        fail("the reader refused a file the parser takes");
    std::vector<boost::shared_ptr<velmaris::scene::IGeometry>> geometries;
    scene->getGeometryManager()->getGeometries(geometries);
    boost::shared_ptr<velmaris::scene::Mesh> mesh =
        geometries.size() == 1 ? boost::dynamic_pointer_cast<velmaris::scene::Mesh>(geometries[0])
                               : boost::shared_ptr<velmaris::scene::Mesh>();
    if (!mesh)
        fail("no mesh registered");
    const std::vector<float>* values[] = {&data.positions, &data.normals, &data.uvs, &data.colors};
    const char* names[] = {"positions_stream", "normals_stream", "uvs_stream", "colors_stream"};
    for (int i = 0; i < 4; ++i) {
        boost::shared_ptr<velmaris::scene::Stream> stream = mesh->getStream(names[i]);
        if (static_cast<bool>(stream) == values[i]->empty())
            fail(std::string("stream ") + names[i] + " present where it should not be, or missing");
        if (stream && (stream->data.size() != values[i]->size()
                       || std::memcmp(stream->data.data(), values[i]->data(), values[i]->size() * sizeof(float))))
            fail(std::string("stream ") + names[i] + " differs from the parsed values");
    }
    if (mesh->getPrimitiveCount() != (data.faces.count > 0 ? 1u : 0u))
        fail("wrong primitive count");
    // Unpack every face as a host would.
    for (unsigned int i = 0; i < mesh->getPrimitiveCount(); ++i)
        mesh->getPrimitive(i)->getPrimitives();
    if (!scene->getNodeByID(mesh->getID() + "_node") || !scene->getNodeByID("camera_node"))
        fail("node or camera node missing");
    scene->getRoot()->getBVCenter();
    scene->stop();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input would write a log line to the console and the file.
    velmaris::core::logger::Logger::active = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    PlyData data;
    const PlyParser::Status status = PlyParser::parse(text.data(), text.size(), data);
    checkParser(text, status, data);
    checkThreaded(text, status, data);

    writeInput(text);
    if (status == PlyParser::OK) {
        checkLoaded(data);
    } else {
        boost::shared_ptr<SceneManager> scene = untouchedScene();
        if (PlyReader(inputPath()).loadScene(scene))
            fail("the reader took a file the parser refuses");
        if (scene->getGeometryManager()->getCount() != 0 || scene->getCameraCount() != 0 || scene->getNodeByID("camera_node"))
            fail("a refused file changed the scene");
    }
    return 0;
}
