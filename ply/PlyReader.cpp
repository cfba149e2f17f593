#include "ply/PlyReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "core/logger/BasicDecorator.h"
#include "core/logger/ConsoleWriter.h"
#include "core/logger/FileWriterFactory.h"
#include "ply/PlyParser.h"
#include "ply/detail/MappingGuard.h"
#include "ply/detail/PlyPropertyTable.h"
#include "scene/Camera.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"

namespace velmaris {
namespace ply {

using core::logger::BasicDecorator;
using core::logger::ConsoleWriter;
using core::logger::FileWriterFactory;
using core::logger::IDecorator;

namespace {

const char* const IO_ERROR = "[ERROR] Could not load Ply. File I/O error.";
const char* const NO_MEMORY = "[ERROR] Could not load Ply. Not enough memory to read the file.";

// A stream of stride values that owns them: the same tuples that inserting
// them one by one into a stream keeping duplicates would give.
boost::shared_ptr<scene::Stream> makeStream(const char* name, int stride, std::vector<float>& values)
{
    boost::shared_ptr<scene::Stream> stream(new scene::Stream(name, stride, true));
    stream->count = static_cast<int>(values.size() / static_cast<std::size_t>(stride));
    stream->data = std::move(values);
    return stream;
}

// The bytes of an open regular file: mapped read-only and private, so pages
// are read only where the parser looks, or, where the file cannot be
// mapped or guarded, copied into memory. The mapping is guarded: another
// process that truncates the file while it is read makes the pages past
// the new end read as zeros, and changed() tells.
class FileText {
public:
    // threads: how many threads may release a large mapping's pages.
    explicit FileText(unsigned threads) : releaseThreads(std::max(1u, threads)) {}
    ~FileText()
    {
        guard.reset(); // before the pages it covers go
        if (map != MAP_FAILED) {
            releasePages();
            ::munmap(map, length);
        }
    }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    // false on an I/O error.
    bool open(int file)
    {
        descriptor = file;
        struct stat st;
        if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
            return false;
        length = static_cast<std::size_t>(st.st_size);
        if (length == 0)
            return true;
        map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (map != MAP_FAILED) {
            guard.reset(new detail::MappingGuard(map, length));
            if (guard->active()) {
                ::madvise(map, length, MADV_SEQUENTIAL);
                bytes = static_cast<const char*>(map);
                return true;
            }
            guard.reset();
            ::munmap(map, length);
            map = MAP_FAILED;
        }
        return readAll(descriptor);
    }

    const char* data() const { return bytes; }
    std::size_t size() const { return length; }
    // Whether the file shrank under the mapping while it was read: what was
    // read from it then means nothing. A cut inside a page leaves no fault
    // there, only zeros past the cut, so the size is asked again.
    bool changed() const
    {
        if (!guard)
            return false;
        struct stat st;
        return guard->faulted() || ::fstat(descriptor, &st) != 0 || static_cast<std::size_t>(st.st_size) < length;
    }

private:
    // munmap drops the page-table entries of a mapping on one thread, with
    // the address space locked; madvise drops them with the lock shared, so
    // several threads drop those of a large mapping in a fraction of the
    // time first. The pages are the page cache's and stay there.
    void releasePages() const
    {
        const std::size_t perThread = 16 << 20; // bytes
        const std::size_t threads = std::min<std::size_t>(releaseThreads, length / perThread);
        if (threads < 2)
            return;
        const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(map);
        const auto release = [=](std::size_t part) {
            const std::uintptr_t begin = (first + length / threads * part) & ~(page - 1);
            const std::uintptr_t end =
                part + 1 == threads ? first + length : (first + length / threads * (part + 1)) & ~(page - 1);
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
        };
        std::vector<std::thread> helpers;
        std::size_t part = 1;
        // Runs from the destructor: nothing may escape.
        try {
            helpers.reserve(threads - 1);
            for (; part < threads; ++part)
                helpers.emplace_back(release, part);
        } catch (...) {
            // The parts without a thread are released here.
        }
        release(0);
        for (; part < threads; ++part)
            release(part);
        for (std::thread& helper : helpers)
            helper.join();
    }

    // A file that shrinks while it is read is read as far as it goes.
    bool readAll(int descriptor)
    {
        copy.reset(new char[length]);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(descriptor, copy.get() + done, length - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        length = done;
        bytes = copy.get();
        return true;
    }

    void* map = MAP_FAILED;
    std::size_t length = 0;
    const char* bytes = "";
    std::unique_ptr<char[]> copy;
    std::unique_ptr<detail::MappingGuard> guard;
    int descriptor = -1;
    unsigned releaseThreads;
};

} // namespace

PlyReader::PlyReader(const std::string& path) : path(path), file(-1), streamOptimization(true), threadCount(0)
{
    boost::shared_ptr<core::logger::FileWriter> fileWriter =
        FileWriterFactory::getInstance()->getFileWriter("PlySupport.log");
    fileWriter->setDecorator(boost::shared_ptr<IDecorator>(new BasicDecorator()));
    logger.addWriter(fileWriter);
    boost::shared_ptr<ConsoleWriter> console(new ConsoleWriter());
    console->setDecorator(boost::shared_ptr<IDecorator>(new BasicDecorator()));
    logger.addWriter(console);

    // Opening a FIFO without O_NONBLOCK waits for a writer, and the path may
    // change between a check and the open: the opened descriptor is checked.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat st;
    if (::fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode))
        file = descriptor;
    else
        ::close(descriptor);
}

PlyReader::~PlyReader()
{
    if (file >= 0)
        ::close(file);
}

void PlyReader::setStreamOptimization(bool optimize) { streamOptimization = optimize; }

void PlyReader::setThreadCount(unsigned count) { threadCount = count; }

bool PlyReader::loadScene(boost::shared_ptr<scene::SceneManager> scene)
{
    if (!scene)
        return false;
    if (file < 0) {
        logger << IO_ERROR;
        return false;
    }

    PlyData data;
    try {
        PlyParser::Options options;
        options.threads = threadCount ? threadCount : std::max(1u, std::thread::hardware_concurrency());
        FileText text(options.threads);
        if (!text.open(file)) {
            logger << IO_ERROR;
            return false;
        }
        const PlyParser::Status status = PlyParser::parse(text.data(), text.size(), data, options);
        if (text.changed()) {
            logger << IO_ERROR;
            return false;
        }
        if (status != PlyParser::OK) {
            logger << PlyParser::message(status);
            return false;
        }
    } catch (const std::bad_alloc&) {
        logger << NO_MEMORY;
        return false;
    }
    // The file is unmapped here: the scene is built from the parsed values only.
    addToScene(scene, data);
    return true;
}

void PlyReader::addToScene(boost::shared_ptr<scene::SceneManager> scene, PlyData& data)
{
    using namespace scene;

    boost::shared_ptr<Mesh> mesh(new Mesh(scene->generateID(), ""));

    // The offset belongs to the stream, not to its place in the list.
    std::vector<StreamMapping> vertices;
    for (int role = detail::PLY_STREAM_POSITIONS; role < detail::PLY_STREAM_COUNT; ++role) {
        const detail::PlyStreamInfo& info = detail::plyStreams[role];
        std::vector<float>& values = data.*info.values;
        if (values.empty())
            continue;
        boost::shared_ptr<Stream> stream = makeStream(info.streamName, info.stride, values);
        mesh->addStream(stream);
        vertices.push_back(StreamMapping(info.semantic, stream, info.offset));
    }
    mesh->setVertices(vertices);

    if (data.faces.count > 0) {
        std::vector<StreamMapping> mappings;
        mappings.push_back(
            StreamMapping(VERTEX, boost::shared_ptr<Stream>(new Stream("vertex_stream", 0, false)), 0));
        boost::shared_ptr<IMeshPrimitive> primitive;
        if (data.faces.allTriangles()) {
            if (data.boundsKnown) {
                const core::utils::Vector<float, 3> low(data.boundsMin[0], data.boundsMin[1], data.boundsMin[2]);
                const core::utils::Vector<float, 3> high(data.boundsMax[0], data.boundsMax[1], data.boundsMax[2]);
                primitive.reset(new TriangleMeshPrimitive(mesh, mappings, std::move(data.faces.indices), low, high));
            } else {
                primitive.reset(new TriangleMeshPrimitive(mesh, mappings, std::move(data.faces.indices)));
            }
        } else {
            std::vector<std::uint32_t> polygons;
            polygons.reserve(data.faces.count * 2);
            std::uint32_t first = 0;
            for (std::size_t face = 0; face < data.faces.count; ++face) {
                polygons.push_back(data.faces.sizes[face]);
                polygons.push_back(first);
                first += data.faces.sizes[face];
            }
            primitive.reset(new PolygonMeshPrimitive(mesh, mappings, std::move(data.faces.indices),
                                                     std::move(polygons)));
        }
        mesh->addPrimitive(primitive);
    }

    // A repeated id does not stop the load.
    scene->getGeometryManager()->addGeometry(mesh);

    boost::shared_ptr<Node> node(new Node(scene));
    node->setID(mesh->getID() + "_node");
    node->addInstanceGeometry(boost::shared_ptr<InstanceGeometry>(
        new InstanceGeometry(mesh, scene->getMaterialWithID("defaultMaterial"))));
    scene->getRoot()->addNode(node);

    // Camera type 0; an empty parent id puts a new "camera_node" under the root.
    const std::string cameraID = scene->createNewCamera(Camera::PERSPECTIVE, "camera_node", "");
    boost::shared_ptr<Camera> camera = scene->getCameraByID(cameraID);

    boost::shared_ptr<Node> root = scene->getRoot();
    const float size = (root->getBVMax() - root->getBVMin()).norm();
    if (size > 0 && camera) {
        camera->setZFar(size * 10);
        camera->setZNear(size * 0.001f);
    }
    if (boost::shared_ptr<Node> cameraNode = scene->getNodeByID("camera_node"))
        cameraNode->setTranslation(Eigen::Translation3f(0.0f, 0.0f, size));
}

} // namespace ply
} // namespace velmaris
