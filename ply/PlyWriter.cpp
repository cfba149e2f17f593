/*
 * Exports the meshes of a scene, or the joints of its node tree, as ASCII PLY. The constructor
 * opens the target; a save then runs beginWrite, a gathering pass, a writing pass and finishWrite.
 * Gathering comes first because the header needs the totals. It fills the shared lists positions,
 * normals, uvs and faces, where entry i of the first three belongs to vertex i of the output and
 * face indices are shifted by the number of vertices gathered before their geometry. Skinned
 * meshes are deformed through SkinPalette, whose matrices are used again for the normals.
 */
#include "ply/PlyWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iomanip>
#include <iostream>

#include <ext/stdio_filebuf.h>

#include <Eigen/Geometry>

#include "core/logger/BasicDecorator.h"
#include "core/logger/ConsoleWriter.h"
#include "core/logger/FileWriterFactory.h"
#include "scene/geometry/Controller.h"
#include "scene/geometry/IGeometry.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"

namespace velmaris {
namespace ply {

using scene::IGeometry;
using scene::IMeshPrimitive;
using scene::Mesh;
using scene::Node;
using scene::Skin;
using scene::Stream;
using scene::StreamMapping;

namespace {

const char kFileError[] = "[ERROR] Could not save Ply. File I/O error.";
const char kNoScene[] = "[ERROR] Could not save Ply. No scene given.";

// Number of whole tuples a stream holds, whatever its count claims.
std::size_t tupleCount(const Stream& stream)
{
    // Tested before the casts and the division: a negative count would become a huge size_t, and a
    // zero stride would divide by zero.
    if (stream.stride <= 0 || stream.count <= 0)
        return 0;
    // The smaller of claim and contents: count 10 with stride 3 over 25 floats gives 8, the
    // division dropping the odd float.
    return std::min(static_cast<std::size_t>(stream.count), stream.data.size() / stream.stride);
}

// Position in the list of the first mapping with the semantic, or -1.
int mappingPosition(const std::vector<StreamMapping>& mappings, scene::StreamSemantic semantic)
{
    // For a primitive's mappings the result is also the offset of that semantic's index within
    // each corner's tuple, which is how the face methods use it.
    for (std::size_t k = 0; k < mappings.size(); ++k) {
        if (mappings[k].semantic == semantic)
            return static_cast<int>(k);
    }
    return -1;
}

// The skin's deformation of one geometry: for each joint index of the
// vertex-weights "JOINT" input, joint world matrix × inverse bind matrix,
// worked out once per joint.
class SkinPalette {
public:
    // Keeps references, so skin and scene must outlive the palette. One palette serves one pass
    // over the vertices, as its cursor into v is never rewound.
    SkinPalette(const Skin& skin, scene::SceneManager& scene)
        : skin(skin), scene(scene), weightJoints(skin.getVertexWeightsInput("JOINT")),
          weights(skin.getVertexWeightsInput("WEIGHT")), bindJoints(skin.getJointsInput("JOINT")),
          inverseBinds(skin.getJointsInput("INV_BIND_MATRIX"))
    {
        // Without the "JOINT" input the palette stays empty, no joint index resolves and each
        // vertex keeps the identity.
        if (weightJoints)
            palette.resize(weightJoints->names.size());
    }

    // The blended matrix of the next vertex; influences are taken in order
    // from v. A vertex without any weighted influence keeps the identity, so
    // it stays in the bind pose instead of collapsing onto the origin.
    Eigen::Matrix4f next(std::size_t vertex)
    {
        // Call this for vertices 0, 1, 2 and so on without gaps: the argument looks up the
        // influence count, but the place in v comes from the running cursor. With vcount {2, 1},
        // vertex 0 consumes v[0] to v[3] and vertex 1 starts at v[4].
        Eigen::Matrix4f sum = Eigen::Matrix4f::Zero();
        bool influenced = false;
        const std::vector<std::uint32_t>& vcount = skin.getVCount();
        const std::vector<std::int32_t>& v = skin.getV();
        const std::uint64_t influences = vertex < vcount.size() ? vcount[vertex] : 0;
        // The cursor advances in the loop header so that each continue below still consumes its
        // pair; otherwise one skipped influence would shift the data of all later vertices.
        for (std::uint64_t m = 0; m < influences; ++m, pair += 2) {
            if (pair + 1 >= v.size())
                continue;
            const Eigen::Matrix4f* jointMatrix = matrixOf(v[pair]);
            const std::int32_t w = v[pair + 1];
            // A joint without a matrix or a weight index outside its stream costs the vertex this
            // one influence, not the others.
            if (!jointMatrix || !weights || w < 0 || static_cast<std::size_t>(w) >= weights->data.size())
                continue;
            const float weight = weights->data[w];
            // Skipped before influenced is set, so a vertex whose weights are all zero gets the
            // identity and not a zero matrix.
            if (weight == 0.0f)
                continue;
            // Weights are used as stored, so the sum is a true average when they add up to 1, as
            // 0.75 and 0.25 do.
            sum += weight * *jointMatrix;
            influenced = true;
        }
        return influenced ? sum : Eigen::Matrix4f::Identity();
    }

private:
    // One cached joint. done is set on the first lookup even if that fails, so a missing node is
    // not searched for again for every vertex; matrix is uninitialized until valid is true.
    struct Entry {
        bool done = false;
        bool valid = false;
        Eigen::Matrix4f matrix;
    };

    // Returns null for an index outside the palette or a joint that cannot be resolved. The
    // pointer refers into palette, which is not resized after construction.
    const Eigen::Matrix4f* matrixOf(std::int32_t joint)
    {
        if (joint < 0 || static_cast<std::size_t>(joint) >= palette.size())
            return nullptr;
        Entry& entry = palette[joint];
        if (!entry.done) {
            entry.done = true;
            const std::string& name = weightJoints->names[joint];
            // The weights and the bind matrices may list joints in different orders, so the matrix
            // is looked up by name: with weight joints {A, B} and bind joints {B, A}, joint 0 uses
            // k = 1. A name that is not found falls back to the joint's own index.
            std::size_t k = static_cast<std::size_t>(joint);
            if (bindJoints) {
                auto found = std::find(bindJoints->names.begin(), bindJoints->names.end(), name);
                if (found != bindJoints->names.end())
                    k = static_cast<std::size_t>(found - bindJoints->names.begin());
            }
            boost::shared_ptr<Node> node = scene.getNodeByID(name);
            // The whole 4x4 block must be present: k = 2 reads floats 32 to 47 and so needs at
            // least 48.
            if (node && inverseBinds && (k + 1) * 16 <= inverseBinds->data.size()) {
                // Stored row by row.
                Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>> inverseBind(&inverseBinds->data[k * 16]);
                // Applied right to left: the inverse bind matrix takes a vertex from the bind pose
                // into the joint's space, and the joint's current world matrix brings it back out.
                entry.matrix = node->getCombinedTransformations() * Eigen::Matrix4f(inverseBind);
                entry.valid = true;
            }
        }
        return entry.valid ? &entry.matrix : nullptr;
    }

    const Skin& skin;
    scene::SceneManager& scene;
    boost::shared_ptr<Stream> weightJoints;
    boost::shared_ptr<Stream> weights;
    boost::shared_ptr<Stream> bindJoints;
    boost::shared_ptr<Stream> inverseBinds;
    std::vector<Entry> palette;
    // Index in v of the next unread pair of joint index and weight index, carried from one call of
    // next to the following one.
    std::uint64_t pair = 0;
};

// The descriptor of path opened for writing and emptied, or -1 when path
// names anything but a regular file. Opening a FIFO for writing without
// O_NONBLOCK waits for a reader, and the path may change between a check and
// the open: the opened descriptor is checked, and emptied only then.
int openRegularFile(const std::string& path)
{
    // With O_NONBLOCK a FIFO that has no reader makes the open fail instead of wait. O_CLOEXEC
    // keeps the descriptor out of programs the host executes, and a newly created file gets mode
    // 0666 less the umask.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return -1;
    struct stat st;
    const int flags = ::fcntl(descriptor, F_GETFL);
    // The tests run left to right and stop at the first failure, so ftruncate is reached after
    // S_ISREG has passed, and flags is known to be valid before F_SETFL uses it. The last step
    // returns the descriptor to blocking writes.
    if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(descriptor, 0) != 0 || flags < 0
        || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

// A null buffer puts the stream in the bad state. The target is opened and emptied here, so
// constructing a writer already discards the old contents, even if no save follows.
PlyWriter::PlyWriter(const std::string& path) : path(path), file(nullptr), skeletonAxes(false)
{
    boost::shared_ptr<core::logger::FileWriter> fileWriter =
        core::logger::FileWriterFactory::getInstance()->getFileWriter("PlySupport.log");
    fileWriter->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(fileWriter);
    boost::shared_ptr<core::logger::ConsoleWriter> console(new core::logger::ConsoleWriter());
    console->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(console);

    // Without a buffer the stream stays bad, which the saves report.
    const int descriptor = openRegularFile(path);
    if (descriptor >= 0) {
        // The buffer owns the descriptor and closes it.
        buffer.reset(new __gnu_cxx::stdio_filebuf<char>(descriptor, std::ios::out));
        // Setting the buffer also clears the error state, which makes the stream good from here
        // on.
        file.rdbuf(buffer.get());
    }
}

PlyWriter::~PlyWriter()
{
    if (buffer)
        file.flush();
}

// True means that the stream was still good after the final flush. Geometry that is unsupported or
// incomplete is passed over, sometimes with a log line, and does not change the result.
bool PlyWriter::saveScene(boost::shared_ptr<scene::SceneManager> newScene)
{
    if (!beginWrite(std::move(newScene)))
        return false;
    processVisualScene();
    std::cout << "Saving PLy!!!\n";
    writeScene();
    return finishWrite();
}

// Writes joints as vertices, without faces. With axes set, each joint gives four points instead of
// one, so 10 joints become 40 vertices.
bool PlyWriter::saveSkeleton(boost::shared_ptr<scene::SceneManager> newScene, bool axes)
{
    skeletonAxes = axes;
    if (!beginWrite(std::move(newScene)))
        return false;
    computeSkeletonArray();
    std::cout << "Saving PLy!!!\n";
    writeSkeleton();
    return finishWrite();
}

bool PlyWriter::beginWrite(boost::shared_ptr<scene::SceneManager> newScene)
{
    scene = std::move(newScene);
    if (!scene) {
        logger << kNoScene;
        return false;
    }
    // Bad since construction when the path could not be opened, or since an earlier failed write,
    // because stream error bits stay set until cleared.
    if (!file.good()) {
        logger << kFileError;
        return false;
    }
    return true;
}

bool PlyWriter::finishWrite()
{
    // Output is buffered, so an error such as a full disk may surface only in this flush; the
    // state has to be tested after it.
    file.flush();
    if (!file.good()) {
        logger << kFileError;
        return false;
    }
    return true;
}

void PlyWriter::processVisualScene()
{
    // A repeated save must start from empty lists, or the vertices and faces of the previous scene
    // would be written again.
    positions.clear();
    normals.clear();
    uvs.clear();
    faces.clear();
    if (!scene)
        return;
    // Goes through the scene's node list without recursion. A geometry instanced by two nodes is
    // appended twice, once for each.
    for (const boost::shared_ptr<Node>& node : scene->getNodeArray()) {
        if (!node)
            continue;
        for (unsigned int i = 0; i < node->getInstanceGeometryCount(); ++i) {
            boost::shared_ptr<scene::InstanceGeometry> instance = node->getInstanceGeometry(i);
            if (instance)
                computeArrays(instance->getGeometry(), node);
        }
        for (unsigned int i = 0; i < node->getInstanceControllerCount(); ++i) {
            boost::shared_ptr<scene::InstanceController> instance = node->getInstanceController(i);
            // The geometry comes from the instance and the skin from its controller; without a
            // controller or a skin the mesh is exported undeformed.
            if (!instance || !instance->getInstanceGeometry())
                continue;
            boost::shared_ptr<scene::Controller> controller = instance->getController();
            computeArrays(instance->getInstanceGeometry()->getGeometry(), node,
                          controller ? controller->getSkin() : boost::shared_ptr<Skin>());
        }
    }
}

void PlyWriter::computeArrays(boost::shared_ptr<IGeometry> geometry, boost::shared_ptr<Node> node,
                              boost::shared_ptr<Skin> skin)
{
    if (!scene || !geometry || !node || geometry->getType() == IGeometry::INVALID)
        return;
    const Eigen::Matrix4f nodeMatrix = node->getCombinedTransformations();
    // Index that this geometry's first vertex will have in the output: with 100 vertices gathered
    // before it, local corner 2 is written as 102.
    const std::size_t base = positions.size();

    // Kinds other than MESH return before anything is appended, so the lists stay aligned.
    switch (geometry->getType()) {
    case IGeometry::CONVEX_MESH:
        logger << "[WARNING] exporting CONVEX_MESH to ply not supported.";
        return;
    case IGeometry::SPLINE:
        logger << "[WARNING] exporting SPLINE to ply not supported.";
        return;
    case IGeometry::MESH:
        break;
    default:
        return;
    }
    boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometry);
    if (!mesh)
        return;

    // Filled for skinned meshes alone, with one matrix per vertex; the attribute and face steps
    // take an empty list to mean that there is no skin.
    std::vector<Eigen::Matrix4f> skinMatrices;
    // Positions must come first: the vertex count measured from them decides which face corners
    // are valid, and the normals need the matrices collected here.
    appendPositions(*mesh, nodeMatrix, skin, skinMatrices);
    const std::size_t vertexCount = positions.size() - base;
    appendVertexAttributes(*mesh, base, skinMatrices);

    for (unsigned int p = 0; p < mesh->getPrimitiveCount(); ++p) {
        boost::shared_ptr<IMeshPrimitive> primitive = mesh->getPrimitive(p);
        if (!primitive)
            continue;
        const int type = static_cast<int>(primitive->getType());
        // Type 1 is read as triangles and 2 as polygons; 0 and 3 to 8 are logged, and other values
        // are ignored silently. A primitive passed over loses its faces, while the mesh's vertices
        // stay in the output.
        if (type == 1) {
            appendTriangleFaces(*primitive, base, vertexCount, skinMatrices);
        } else if (type == 2) {
            boost::shared_ptr<scene::PolygonMeshPrimitive> polygons =
                boost::dynamic_pointer_cast<scene::PolygonMeshPrimitive>(primitive);
            if (polygons)
                appendPolygonFaces(*polygons, base, vertexCount);
        } else if (type == 0 || (type >= 3 && type <= 8)) {
            logger << "[WARNING] exporting invalid mesh primitive to ply not supported.";
        }
    }

    // A normal or texture-coordinate stream longer than the positions would
    // shift the entries of the next geometry.
    if (normals.size() > positions.size())
        normals.resize(positions.size());
    // Lists that are too short need nothing here: a later geometry pads them up to its base, and
    // writeScene fills the tail with zeros.
    if (uvs.size() > positions.size())
        uvs.resize(positions.size());
}

void PlyWriter::appendPositions(const Mesh& mesh, const Eigen::Matrix4f& nodeMatrix,
                                const boost::shared_ptr<Skin>& skin, std::vector<Eigen::Matrix4f>& skinMatrices)
{
    const std::vector<StreamMapping>& vertices = mesh.getVertices();
    const int positionMapping = mappingPosition(vertices, scene::POSITION);
    // Returning without positions leaves the caller a vertex count of 0, so no face corner passes
    // the range check.
    if (positionMapping < 0 || !vertices[positionMapping].stream)
        return;
    const Stream& stream = *vertices[positionMapping].stream;
    const std::size_t tuples = tupleCount(stream);
    const int width = std::min(stream.stride, 4);
    if (skin) {
        SkinPalette palette(*skin, *scene);
        const Eigen::Matrix4f bindShape = skin->getBindShapeMatrix();
        skinMatrices.reserve(tuples);
        for (std::size_t i = 0; i < tuples; ++i) {
            // w starts at 1 so that the translations in the matrices apply; a stride of 4 or more
            // replaces it with the stream's fourth value.
            Eigen::Vector4f p(0.0f, 0.0f, 0.0f, 1.0f);
            for (int c = 0; c < width; ++c)
                p[c] = stream.data[i * stream.stride + c];
            // Ascending i without skips is what the palette's cursor relies on.
            skinMatrices.push_back(palette.next(i));
            positions.push_back((nodeMatrix * skinMatrices.back() * bindShape * p).head<3>());
        }
    } else {
        for (std::size_t i = 0; i < tuples; ++i) {
            // Components the stream lacks stay 0, so a stride of 2 gives flat points with z = 0.
            Eigen::Vector3f p(0.0f, 0.0f, 0.0f);
            for (int c = 0; c < std::min(width, 3); ++c)
                p[c] = stream.data[i * stream.stride + c];
            positions.push_back(p);
        }
    }
}

void PlyWriter::appendVertexAttributes(const Mesh& mesh, std::size_t base,
                                       const std::vector<Eigen::Matrix4f>& skinMatrices)
{
    // Entries of earlier geometries without normals or texture coordinates
    // are padded, so entry i stays with position i.
    for (const StreamMapping& mapping : mesh.getVertices()) {
        if (!mapping.stream)
            continue;
        const Stream& stream = *mapping.stream;
        const std::size_t tuples = tupleCount(stream);
        if (mapping.semantic == scene::NORMAL) {
            const int width = std::min(stream.stride, 4);
            // With 100 earlier vertices and no normals so far, the list is first filled to 100
            // zeros, and the first tuple then lands at entry 100.
            if (normals.size() < base)
                normals.resize(base, Eigen::Vector3f::Zero());
            for (std::size_t b = 0; b < tuples; ++b) {
                // w starts at 0, which marks a direction: the translation part of a skin matrix
                // then has no effect on it.
                Eigen::Vector4f n = Eigen::Vector4f::Zero();
                for (int c = 0; c < width; ++c)
                    n[c] = stream.data[b * stream.stride + c];
                // Tuple b belongs to vertex b, since streams of the vertices block run parallel to
                // the positions. Tuples beyond the last matrix are copied unchanged.
                if (!skinMatrices.empty() && b < skinMatrices.size()) {
                    n = (skinMatrices[b] * n).normalized();
                    std::cout << "Fixed Normal: " << n.transpose() << "\n";
                }
                normals.push_back(n.head<3>());
            }
        } else if (mapping.semantic == scene::TEXCOORD) {
            // The header declares just u and v, so a third texture component is dropped; a stride
            // of 1 leaves v at 0.
            const int width = std::min(stream.stride, 2);
            if (uvs.size() < base)
                uvs.resize(base, Eigen::Vector2f::Zero());
            for (std::size_t b = 0; b < tuples; ++b) {
                Eigen::Vector2f uv = Eigen::Vector2f::Zero();
                for (int c = 0; c < width; ++c)
                    uv[c] = stream.data[b * stream.stride + c];
                uvs.push_back(uv);
            }
        }
    }
}

void PlyWriter::appendTriangleFaces(IMeshPrimitive& primitive, std::size_t base, std::size_t vertexCount,
                                    const std::vector<Eigen::Matrix4f>& skinMatrices)
{
    // Corners that point past this geometry's vertices drop their face.
    const auto inRange = [vertexCount](unsigned int index) { return index < vertexCount; };
    const std::vector<StreamMapping>& mappings = primitive.getStreamMapping();
    const int o = mappingPosition(mappings, scene::VERTEX);
    if (o < 0) {
        logger << "[ERROR] No face information for triangle primitive. Unable to export face information on "
                  "ply format.";
        return;
    }
    const std::vector<unsigned int>& indices = primitive.getIndexStream();
    const std::size_t s = static_cast<std::size_t>(std::max(primitive.getIndexStreamStride(), 0));
    // Whole triangles only: a trailing partial tuple is not read.
    const std::size_t triangles = primitive.getCount();
    for (std::size_t k = 0; k < triangles; ++k) {
        // Each corner is a tuple of s indices, and o picks the vertex index in it. With s = 2, o =
        // 0 and k = 1, t is 6 and the corners are read at 6, 8 and 10.
        const std::size_t t = 3 * k * s + o;
        if (t + 2 * s >= indices.size())
            break;
        const unsigned int a = indices[t], b = indices[t + s], c = indices[t + 2 * s];
        // Tested on the local index, before base is added; afterwards a bad index could point at a
        // vertex of another geometry.
        if (!inRange(a) || !inRange(b) || !inRange(c))
            continue;
        faces.push_back({static_cast<std::int32_t>(a + base), static_cast<std::int32_t>(b + base),
                         static_cast<std::int32_t>(c + base)});
    }
    // Normals indexed by the primitive take the place of the vertices block's.
    const int q = mappingPosition(mappings, scene::NORMAL);
    // A stride of 0 would keep the loop below from ever advancing.
    if (q < 0 || s == 0)
        return;
    // Brings the list to exactly one entry per vertex, so base + vertex is a valid position below.
    // Entries already there are kept until a corner replaces them.
    normals.resize(positions.size(), Eigen::Vector3f::Zero());
    const boost::shared_ptr<Stream>& normalStream = mappings[q].stream;
    // The larger offset bounds both reads from a tuple: with o = 0 and q = 1, c + 1 must lie
    // inside the index stream.
    const std::size_t reach = static_cast<std::size_t>(std::max(o, q));
    for (std::size_t c = 0; c + reach < indices.size(); c += s) {
        const unsigned int vertex = indices[c + o];
        const std::size_t tuple = indices[c + q];
        if (!normalStream || !inRange(vertex) || 3 * tuple + 2 >= normalStream->data.size())
            continue;
        Eigen::Vector4f n(normalStream->data[3 * tuple], normalStream->data[3 * tuple + 1],
                          normalStream->data[3 * tuple + 2], 0.0f);
        if (!skinMatrices.empty() && vertex < skinMatrices.size()) {
            n = (skinMatrices[vertex] * n).normalized();
            std::cout << "Fixed Normal (Shared): " << n.transpose() << "\n";
        }
        // The output holds one normal per vertex, so when corners share a vertex but not a normal,
        // the last one in index order stays.
        normals[base + vertex] = n.head<3>();
    }
}

void PlyWriter::appendPolygonFaces(scene::PolygonMeshPrimitive& polygons, std::size_t base,
                                   std::size_t vertexCount)
{
    const int o = mappingPosition(polygons.getStreamMapping(), scene::VERTEX);
    if (o < 0) {
        logger << "[ERROR] No face information for polygon primitive. Unable to export face information on "
                  "ply format.";
        return;
    }
    const std::vector<std::uint32_t>& polygonStream = polygons.getPolygonStream();
    const std::vector<unsigned int>& indices = polygons.getIndexStream();
    const std::size_t s = static_cast<std::size_t>(std::max(polygons.getIndexStreamStride(), 0));
    const std::size_t count = polygons.getCount();
    // The polygon stream holds pairs of corner count and position of the first index. With s = 2,
    // {4, 0, 3, 8} is a quad starting at index 0 and a triangle starting at index 8. An incomplete
    // last pair is not read.
    for (std::size_t k = 0; k < count && 2 * k + 1 < polygonStream.size(); ++k) {
        const std::size_t n = polygonStream[2 * k];
        const std::size_t first = polygonStream[2 * k + 1];
        std::vector<std::int32_t> face;
        face.reserve(n);
        bool valid = true;
        // The first bad corner ends the loop and the whole polygon is dropped, since leaving out a
        // single corner would change its shape.
        for (std::size_t m = 0; m < n && valid; ++m) {
            // For the triangle starting at 8, with s = 2 and o = 0, the corners are read at 8, 10
            // and 12.
            const std::size_t at = first + m * s + o;
            valid = at < indices.size() && indices[at] < vertexCount;
            if (valid)
                face.push_back(static_cast<std::int32_t>(indices[at] + base));
        }
        if (valid)
            faces.push_back(std::move(face));
    }
}

void PlyWriter::computeSkeletonArray()
{
    // The other lists may keep entries from an earlier saveScene; writeSkeleton does not read
    // them.
    positions.clear();
    if (scene)
        transverseSceneForJoints(scene->getRoot());
}

// Depth first, parent before children, which fixes the vertex order of the output. Nodes of other
// types add no point but are still descended into, so joints below them are found.
void PlyWriter::transverseSceneForJoints(boost::shared_ptr<Node> node)
{
    if (!node)
        return;
    if (node->getType() == "JOINT") {
        const Eigen::Matrix4f world = node->getCombinedTransformations();
        // The translation column is where the joint's own origin lies in the world.
        positions.push_back(world.block<3, 1>(0, 3));
        if (skeletonAxes) {
            // With w = 1 these are points one local unit from the origin along x, y and z, so
            // scale in the world matrix lengthens or shortens the axes. The fixed order puts joint
            // j at vertices 4j to 4j + 3.
            positions.push_back((world * Eigen::Vector4f(1.0f, 0.0f, 0.0f, 1.0f)).head<3>());
            positions.push_back((world * Eigen::Vector4f(0.0f, 1.0f, 0.0f, 1.0f)).head<3>());
            positions.push_back((world * Eigen::Vector4f(0.0f, 0.0f, 1.0f, 1.0f)).head<3>());
        }
    }
    for (unsigned int i = 0; i < node->getChildCount(); ++i)
        transverseSceneForJoints(node->getChildNode(i));
}

void PlyWriter::writeScene()
{
    // Five decimals without exponent: 1.5 is written as 1.50000. Set before the first row so that
    // all coordinates share the format.
    file << std::fixed << std::setprecision(5);
    file << "ply\n"
         << "format ascii 1.0\n"
         << "comment Created by Velmaris Morvik\n";
    if (!positions.empty()) {
        file << "element vertex " << positions.size() << "\n"
             << "property float x\n"
             << "property float y\n"
             << "property float z\n";
    }
    // PLY assigns a property to the element line before it, so these must stay between the vertex
    // and face elements. Without positions the trimming in computeArrays has left both lists
    // empty, and no property line appears without its element.
    if (!normals.empty())
        file << "property float nx\nproperty float ny\nproperty float nz\n";
    if (!uvs.empty())
        file << "property float u\nproperty float v\n";
    file << "element face " << faces.size() << "\n"
         << "property list uchar int vertex_index\n"
         << "end_header\n";

    // Shorter lists (meshes without normals or uvs) are padded with zeros.
    const Eigen::Vector3f noNormal = Eigen::Vector3f::Zero();
    const Eigen::Vector2f noUv = Eigen::Vector2f::Zero();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Eigen::Vector3f& p = positions[i];
        // The columns must follow the order of the header's property lines: position, then normal,
        // then texture coordinates. The same emptiness tests decide both, so each row has as many
        // values as declared.
        file << p.x() << ' ' << p.y() << ' ' << p.z();
        if (!normals.empty()) {
            const Eigen::Vector3f& n = i < normals.size() ? normals[i] : noNormal;
            file << ' ' << n.x() << ' ' << n.y() << ' ' << n.z();
        }
        if (!uvs.empty()) {
            const Eigen::Vector2f& uv = i < uvs.size() ? uvs[i] : noUv;
            file << ' ' << uv.x() << ' ' << uv.y();
        }
        file << '\n';
    }
    for (const std::vector<std::int32_t>& face : faces) {
        // A face row starts with its corner count, followed by zero-based vertex indices; a
        // triangle on the first three vertices reads "3 0 1 2".
        file << face.size();
        for (std::int32_t index : face)
            file << ' ' << index;
        file << '\n';
    }
}

void PlyWriter::writeSkeleton()
{
    // The vertex count is written even when it is 0, so a scene without joints still gives a
    // complete header with no rows after it.
    file << "ply\n"
         << "format ascii 1.0\n"
         << "comment Created by Velmaris Morvik\n"
         << "element vertex " << positions.size() << "\n"
         << "property float x\n"
         << "property float y\n"
         << "property float z\n"
         << "end_header\n";
    for (const Eigen::Vector3f& p : positions)
        file << p.x() << ' ' << p.y() << ' ' << p.z() << '\n';
}

} // namespace ply
} // namespace velmaris
