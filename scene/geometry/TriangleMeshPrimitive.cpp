/*
 * Reads and rewrites a triangle list stored as index tuples, one tuple per corner, in which a
 * mapping finds its index by offset. Reading runs from getTriangleAt through assembleVertex into
 * the mesh's vertices block, and a failed read gives an empty result. recalculateVertexNormals and
 * subDivide work the other way and replace streams of the owning mesh together with this
 * primitive's indices and mappings, which have to stay in step. Operations that need the mesh lock
 * it first and do nothing when it is gone.
 */
#include "scene/geometry/TriangleMeshPrimitive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "scene/geometry/Controller.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Skin.h"

namespace velmaris {
namespace scene {

namespace {

typedef Eigen::Matrix<float, 3, 1> Vec3;

// The result points into list, so it is good only until that list is changed or destroyed.
const StreamMapping* firstMapping(const std::vector<StreamMapping>& list, StreamSemantic semantic)
{
    for (const StreamMapping& mapping : list)
        if (mapping.semantic == semantic)
            return &mapping;
    return nullptr;
}

} // namespace

TriangleMeshPrimitive::TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings))
{
    type = TRIANGLES;
}

TriangleMeshPrimitive::TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                                             std::vector<unsigned int> indices)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings), std::move(indices))
{
    type = TRIANGLES;
}

TriangleMeshPrimitive::TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                                             std::vector<unsigned int> indices,
                                             const core::utils::Vector<float, 3>& bvMin,
                                             const core::utils::Vector<float, 3>& bvMax)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings), std::move(indices), bvMin, bvMax)
{
    type = TRIANGLES;
}

TriangleMeshPrimitive::~TriangleMeshPrimitive() = default;

// Passes the corners to appendFace in order 0, 1, 2 and returns its answer; the triangle itself is
// not kept.
bool TriangleMeshPrimitive::addTriangle(boost::shared_ptr<Triangle> triangle, bool fold)
{
    if (!triangle)
        return false;
    return appendFace({triangle->getVertexAt(0), triangle->getVertexAt(1), triangle->getVertexAt(2)}, fold);
}

unsigned int TriangleMeshPrimitive::getCount()
{
    const int w = calculateIndexStreamStride();
    if (indices.empty() || w <= 0)
        return 0;
    // Incomplete tuples and triangles at the end are not counted: 20 indices at a width of 3 are 6
    // tuples, hence 2 triangles.
    return static_cast<unsigned int>(indices.size() / static_cast<std::size_t>(w) / 3);
}

// Fills vertex from the streams of the mesh's vertices block, which are all read at the same
// index. On false the vertex may be partly filled, so assembleVertex drops it.
bool TriangleMeshPrimitive::assembleVertexFromVertices(unsigned int index, boost::shared_ptr<Vertex> vertex)
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    if (!owner)
        return false;
    std::vector<float> values;
    for (const StreamMapping& mapping : owner->getVertices()) {
        if (mapping.semantic == VERTEX || mapping.semantic == StreamSemantic::INVALID)
            continue;
        if (!readTuple(mapping.stream, index, values))
            return false;
        applyToVertex(*vertex, mapping.semantic, values, true);
    }
    return true;
}

// Builds the corner whose index tuple begins at position start of the index stream. The VERTEX
// index leads into the vertices block, and the other mappings read their own stream at their own
// index. One unreadable index or value makes the whole result empty.
boost::shared_ptr<Vertex> TriangleMeshPrimitive::assembleVertex(unsigned int start)
{
    boost::shared_ptr<Vertex> vertex(new Vertex());
    std::vector<float> values;
    for (const StreamMapping& mapping : mappings) {
        if (mapping.semantic == POSITION || mapping.semantic == StreamSemantic::INVALID)
            continue; // positions come from the vertices block only
        unsigned int p = 0;
        if (!readIndex(start, mapping, p))
            return boost::shared_ptr<Vertex>();
        if (mapping.semantic == VERTEX) {
            if (!assembleVertexFromVertices(p, vertex))
                return boost::shared_ptr<Vertex>();
            continue;
        }
        if (!readTuple(mapping.stream, p, values))
            return boost::shared_ptr<Vertex>();
        applyToVertex(*vertex, mapping.semantic, values, false);
    }
    return vertex;
}

boost::shared_ptr<Triangle> TriangleMeshPrimitive::getTriangleAt(unsigned int index)
{
    if (index >= getCount())
        return boost::shared_ptr<Triangle>();
    const unsigned int w = static_cast<unsigned int>(calculateIndexStreamStride());
    // With a width of 3, triangle 2 starts at 18 and its corners at 18, 21 and 24.
    const unsigned int start = 3 * w * index;
    boost::shared_ptr<Vertex> v0 = assembleVertex(start);
    // An empty corner is handed down the chain, so later corners are not assembled and the test of
    // v2 covers all three.
    boost::shared_ptr<Vertex> v1 = v0 ? assembleVertex(start + w) : v0;
    boost::shared_ptr<Vertex> v2 = v1 ? assembleVertex(start + 2 * w) : v1;
    if (!v2)
        return boost::shared_ptr<Triangle>();
    return boost::shared_ptr<Triangle>(new Triangle(v0, v1, v2));
}

boost::shared_ptr<IPrimitive> TriangleMeshPrimitive::getPrimitiveAt(unsigned int index)
{
    return getTriangleAt(index);
}

void TriangleMeshPrimitive::print()
{
    std::cout << "Implement me TriangleMeshPrimitive::print()" << std::endl;
}

// Sums the face normals at each position index and scales the sums to unit length. A face normal
// is as long as the sine of the angle at the triangle's first corner, so faces weigh in by that
// and not by area. Corners share a normal only through the same position index; equal coordinates
// at two indices stay apart. The result goes to the block's NORMAL stream, else to the primitive's
// own NORMAL mapping, else to a new stream in the block.
void TriangleMeshPrimitive::recalculateVertexNormals()
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    if (!owner)
        return;
    const StreamMapping* positionMapping = firstMapping(owner->getVertices(), POSITION);
    const StreamMapping* vertexMapping = firstMapping(mappings, VERTEX);
    if (!positionMapping || !positionMapping->stream || !vertexMapping)
        return;
    const boost::shared_ptr<Stream> positions = positionMapping->stream;
    // One normal is produced per counted position; a negative count is taken as 0.
    const std::size_t n = positions->count > 0 ? static_cast<std::size_t>(positions->count) : 0;
    const std::size_t stride = positions->stride > 0 ? static_cast<std::size_t>(positions->stride) : 0;
    const std::size_t w = static_cast<std::size_t>(calculateIndexStreamStride());

    // The face normals straight from the position stream: the same values
    // as getFaceNormal of the unpacked triangles, without building them.
    auto positionAt = [&](unsigned int p, Vec3& out) {
        // The sum is done in size_t, so the largest index does not wrap to 0 and pass the test.
        if (stride == 0 || (static_cast<std::size_t>(p) + 1) * stride > positions->data.size())
            return false;
        const float* values = positions->data.data() + static_cast<std::size_t>(p) * stride;
        out = Vec3(0.0f, 0.0f, 0.0f);
        // Components the stream lacks stay 0: a stride of 2 gives points with z = 0.
        for (std::size_t j = 0; j < stride && j < 3; ++j)
            out[static_cast<int>(j)] = values[j];
        return true;
    };

    std::vector<Vec3> sums(n, Vec3(0.0f, 0.0f, 0.0f));
    const unsigned int triangles = getCount();
    for (unsigned int t = 0; t < triangles; ++t) {
        unsigned int p[3];
        Vec3 corner[3];
        bool readable = true;
        for (int c = 0; c < 3 && readable; ++c) {
            // For triangle 1, corner 2 and a width of 3 this is (3 + 2) * 3 = 15.
            const std::size_t start = (3 * static_cast<std::size_t>(t) + c) * w;
            // The loop stops at the first failure, so p and corner are used below only when all
            // three were read.
            readable = readIndex(start, *vertexMapping, p[c]) && positionAt(p[c], corner[c]);
        }
        if (!readable)
            continue; // a triangle whose positions cannot be read adds nothing
        const Vec3 face = Triangle::faceNormal(corner[0], corner[1], corner[2]);
        // data may hold more tuples than count says; such a corner still shapes the face but has
        // no sum to add to.
        for (int c = 0; c < 3; ++c)
            if (p[c] < n)
                sums[p[c]] += face;
    }

    std::vector<float> normals(3 * n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        // Opposed faces can also cancel to a zero sum; the test keeps that from becoming a
        // division by zero.
        const float length = sums[i].norm();
        if (length == 0.0f)
            continue; // a position no triangle uses keeps (0, 0, 0)
        const Vec3 unit = sums[i] * (1.0f / length);
        normals[3 * i] = unit[0];
        normals[3 * i + 1] = unit[1];
        normals[3 * i + 2] = unit[2];
    }

    const StreamMapping* blockNormal = firstMapping(owner->getVertices(), NORMAL);
    // Block streams are read at the VERTEX index, the same one as the positions, so the new
    // normals need no change to the indices. Assigning data raises its generation, which makes a
    // folding insert rebuild its index.
    if (blockNormal && blockNormal->stream) {
        blockNormal->stream->data = std::move(normals);
        blockNormal->stream->count = static_cast<int>(n);
        return;
    }

    // Normals with an index of their own are numbered afresh: equal ones fold into one entry, and
    // that place in each tuple is rewritten. Only the first NORMAL mapping is treated.
    for (StreamMapping& normalMapping : mappings) {
        if (normalMapping.semantic != NORMAL)
            continue;
        // This also rules out a width of 0, with which the loop over the tuples would not advance.
        if (normalMapping.offset < 0 || static_cast<std::size_t>(normalMapping.offset) >= w)
            return;
        // The name is copied before the old stream leaves the mesh, so the replacement carries it
        // on.
        const std::string name = normalMapping.stream ? normalMapping.stream->name : "NORMAL_stream";
        boost::shared_ptr<Stream> folded(new Stream(name, 3, false));
        owner->removeStream(normalMapping.stream);
        const float none[3] = {0.0f, 0.0f, 0.0f};
        for (std::size_t start = 0; start + w <= indices.size(); start += w) {
            unsigned int p = 0;
            // A tuple without a usable position index gets the zero normal, so its entry still
            // addresses a tuple of the new stream.
            const float* normal = readIndex(start, *vertexMapping, p) && p < n ? &normals[3 * p] : none;
            // With a width of 3 and offset 1, the tuple at 6 has its normal index written at 7.
            indices[start + static_cast<std::size_t>(normalMapping.offset)] =
                static_cast<unsigned int>(folded->insertValue(3, normal));
        }
        owner->addStream(folded);
        normalMapping.stream = folded;
        return;
    }

    // Without a place for normals yet, they join the vertices block, where the existing VERTEX
    // indices reach them and the tuples keep their width.
    boost::shared_ptr<Stream> calculated(new Stream("VM_Calculated_Normals", 3, false));
    owner->addStream(calculated);
    owner->addVerticesMapping(StreamMapping(NORMAL, calculated, 0));
    calculated->data = std::move(normals);
    calculated->count = static_cast<int>(n);
}

namespace {

// The corners of a subdivided primitive, 12 per old triangle in the order
// (p0, m01, m02), (m01, m12, m02), (m01, p1, m12), (m02, m12, p2), with what
// each carries.
struct SubdivisionCorners {
    // Corner c has entry c here and, while they are kept, in normals and uvs too; subDivide relies
    // on these lists running in parallel.
    std::vector<Eigen::Vector3f> positions;
    std::vector<Eigen::Vector3f> normals;
    std::vector<Eigen::Vector2f> uvs;
    // Influences of corner c: entries influenceBegin[c] to influenceBegin[c + 1] - 1.
    std::vector<std::size_t> influenceBegin = std::vector<std::size_t>(1, 0);
    // Entry m here belongs with entry m of influenceWeights.
    std::vector<int> influenceJoints;
    std::vector<float> influenceWeights;
    // Normals and texture coordinates only where every triangle has them.
    bool withNormals = true;
    // Once false, a flag stays false for the rest of the primitive and its list stays empty.
    bool withUvs = true;

    // Influences of p0, p1, p2, m01, m02, m12 of the current triangle.
    std::vector<int> joints[6];
    std::vector<float> weights[6];
};

// The triangle's three corners; false unless each has a position of three
// or more floats.
bool positionedCorners(const boost::shared_ptr<Triangle>& triangle, boost::shared_ptr<Vertex> (&corner)[3])
{
    if (!triangle)
        return false;
    bool positioned = true;
    for (int c = 0; c < 3; ++c) {
        corner[c] = triangle->getVertexAt(c);
        boost::shared_ptr<VertexElement> position;
        if (corner[c])
            position = corner[c]->getPosition();
        positioned = positioned && position && position->size >= 3;
    }
    return positioned;
}

// Expects corners that positionedCorners has accepted, since they are used without a null test.
void addPositions(SubdivisionCorners& out, const boost::shared_ptr<Vertex> (&corner)[3])
{
    // (p + q) * 0.5 is symmetric, so a shared edge gives the same midpoint
    // from both of its triangles.
    const Eigen::Vector3f p0 = corner[0]->getPositionVector();
    const Eigen::Vector3f p1 = corner[1]->getPositionVector();
    const Eigen::Vector3f p2 = corner[2]->getPositionVector();
    const Eigen::Vector3f m01 = (p0 + p1) * 0.5f, m02 = (p0 + p2) * 0.5f, m12 = (p1 + p2) * 0.5f;
    // Each run of three is one smaller triangle with the old winding. For (0,0), (2,0), (0,2) the
    // midpoints are (1,0), (0,1) and (1,1), and the middle triangle (1,0), (1,1), (0,1) still runs
    // counter-clockwise.
    for (const Eigen::Vector3f* p : {&p0, &m01, &m02, &m01, &m12, &m02, &m01, &p1, &m12, &m02, &m12, &p2})
        out.positions.push_back(*p);
}

// The skin's vertex indices of triangle k's corners (the VERTEX entries of
// its index tuples); false when one lies past the index stream.
bool skinVerticesOf(const std::vector<unsigned int>& indices, unsigned int k, std::size_t stride, int vertexOffset,
                    unsigned int (&old)[3])
{
    bool indexed = true;
    for (std::size_t c = 0; c < 3; ++c) {
        // Triangle 2, corner 1 at a width of 3 has its tuple at (6 + 1) * 3 = 21, to which the
        // offset is added.
        const std::size_t at = (3 * static_cast<std::size_t>(k) + c) * stride + vertexOffset;
        // A failure sticks for the remaining corners and leaves old partly written, so the caller
        // may use old only on true.
        indexed = indexed && at < indices.size();
        if (indexed)
            old[c] = indices[at];
    }
    return indexed;
}

// The twelve corners' influences: the old corners' own, the midpoints' from
// the two corners of their edge; none at all for a triangle whose vertices
// cannot be read (old is null).
void addInfluences(SubdivisionCorners& out, const Skin& skin, const unsigned int* old)
{
    std::vector<int>(&joints)[6] = out.joints;
    std::vector<float>(&weights)[6] = out.weights;
    // The skin's methods append, so influences left from the previous triangle would otherwise
    // pile up. The vectors are reused from one triangle to the next.
    for (int slot = 0; slot < 6; ++slot) {
        joints[slot].clear();
        weights[slot].clear();
    }
    if (old) {
        // Slots 0 to 2 have to be filled before the midpoints, which are computed from them.
        for (int c = 0; c < 3; ++c)
            skin.getVertexJointsAndWeights(old[c], joints[c], weights[c]);
        Skin::calculateNewJointsAndWeights(joints[0], weights[0], joints[1], weights[1], joints[3], weights[3]);
        Skin::calculateNewJointsAndWeights(joints[0], weights[0], joints[2], weights[2], joints[4], weights[4]);
        Skin::calculateNewJointsAndWeights(joints[1], weights[1], joints[2], weights[2], joints[5], weights[5]);
    }
    // p0, p1, p2, m01, m02, m12 in corner order.
    for (int slot : {0, 3, 4, 3, 5, 4, 3, 1, 5, 4, 5, 2}) {
        out.influenceJoints.insert(out.influenceJoints.end(), joints[slot].begin(), joints[slot].end());
        out.influenceWeights.insert(out.influenceWeights.end(), weights[slot].begin(), weights[slot].end());
        // A begin is pushed even for a corner without influences, so the list stays one longer
        // than the corners: counts of 2 and 0 give 0, 2, 2.
        out.influenceBegin.push_back(out.influenceJoints.size());
    }
}

void addNormals(SubdivisionCorners& out, const boost::shared_ptr<Vertex> (&corner)[3])
{
    boost::shared_ptr<VertexElement> n[3] = {corner[0]->getNormal(), corner[1]->getNormal(), corner[2]->getNormal()};
    // One corner without a normal drops the normals of the whole result, those of earlier
    // triangles included, because all index tuples share one layout.
    if (!n[0] || !n[1] || !n[2]) {
        out.withNormals = false;
        out.normals.clear();
        return;
    }
    const Eigen::Vector3f a = n[0]->toEigenVector().head<3>();
    const Eigen::Vector3f b = n[1]->toEigenVector().head<3>();
    const Eigen::Vector3f c = n[2]->toEigenVector().head<3>();
    // A mean of two directions is shorter than they are: (1,0,0) and (0,1,0) give (0.5,0.5,0),
    // which is stretched to about (0.707,0.707,0). The old corners' normals pass unchanged.
    const Eigen::Vector3f n01 = ((a + b) / 2.0f).normalized();
    const Eigen::Vector3f n02 = ((a + c) / 2.0f).normalized();
    const Eigen::Vector3f n12 = ((b + c) / 2.0f).normalized();
    for (const Eigen::Vector3f* v : {&a, &n01, &n02, &n01, &n12, &n02, &n01, &b, &n12, &n02, &n12, &c})
        out.normals.push_back(*v);
}

// Carries texture set 0 only. As with normals, one corner without it drops the coordinates of the
// whole result.
void addUvs(SubdivisionCorners& out, const boost::shared_ptr<Vertex> (&corner)[3])
{
    boost::shared_ptr<VertexElement> t[3] = {corner[0]->getTexCoord(0), corner[1]->getTexCoord(0),
                                             corner[2]->getTexCoord(0)};
    if (!t[0] || !t[1] || !t[2]) {
        out.withUvs = false;
        out.uvs.clear();
        return;
    }
    const Eigen::Vector2f t0 = t[0]->toEigenVector().head<2>();
    const Eigen::Vector2f t1 = t[1]->toEigenVector().head<2>();
    const Eigen::Vector2f t2 = t[2]->toEigenVector().head<2>();
    // Plain means, since these are points and not directions: (0,0) and (1,0) give (0.5,0).
    const Eigen::Vector2f t01 = (t0 + t1) * 0.5f, t02 = (t0 + t2) * 0.5f, t12 = (t1 + t2) * 0.5f;
    for (const Eigen::Vector2f* v : {&t0, &t01, &t02, &t01, &t12, &t02, &t01, &t1, &t12, &t02, &t12, &t2})
        out.uvs.push_back(*v);
}

// Every triangle whose corners have positions, split in four at its edges'
// midpoints; with the skin, the influences of the new corners too.
void subdivisionCorners(TriangleMeshPrimitive& primitive, const Skin* skin, SubdivisionCorners& out)
{
    const std::vector<StreamMapping>& mappings = primitive.getStreamMapping();
    int vertexOffset = 0;
    for (std::size_t k = 0; k < mappings.size(); ++k) {
        if (mappings[k].semantic == VERTEX) {
            vertexOffset = static_cast<int>(k);
            break;
        }
    }
    // A negative width is raised to 0 before the conversion, which would otherwise turn it into a
    // huge unsigned number.
    const std::size_t stride = static_cast<std::size_t>(std::max(primitive.getIndexStreamStride(), 0));
    const std::vector<unsigned int>& indices = primitive.getIndexStream();

    const unsigned int triangleCount = primitive.getCount();
    out.positions.reserve(12 * static_cast<std::size_t>(triangleCount));
    for (unsigned int k = 0; k < triangleCount; ++k) {
        boost::shared_ptr<Vertex> corner[3];
        // A skipped triangle adds to none of the lists, so they stay parallel; it is absent from
        // the subdivided primitive.
        if (!positionedCorners(primitive.getTriangleAt(k), corner))
            continue;
        addPositions(out, corner);
        if (skin) {
            // Passing null for unreadable vertices still records twelve empty influence ranges,
            // which keeps influenceBegin aligned with the positions.
            unsigned int old[3] = {0, 0, 0};
            addInfluences(out, *skin, skinVerticesOf(indices, k, stride, vertexOffset, old) ? old : nullptr);
        }
        if (out.withNormals)
            addNormals(out, corner);
        if (out.withUvs)
            addUvs(out, corner);
    }
    // With no triangle taken up, the flags are still true but the lists empty; clearing them
    // spares the mesh streams without values.
    out.withNormals = out.withNormals && !out.normals.empty();
    out.withUvs = out.withUvs && !out.uvs.empty();
}

} // namespace

// Gathers the new corners from the old data first, then empties the mesh and builds positions,
// normals, texture coordinates and indices anew. A given controller's skin is rewritten to match
// the new positions; without one, the geometry alone is split.
void TriangleMeshPrimitive::subDivide(boost::shared_ptr<Controller> controller)
{
    // The mesh's streams are replaced below; other primitives of the mesh
    // would be left pointing at streams it no longer holds.
    boost::shared_ptr<Mesh> owner = mesh.lock();
    if (!owner)
        return;
    if (owner->getPrimitiveCount() > 1) {
        logger << " [ERROR] Cannot subdivide a mesh with more than one primitive.";
        return;
    }

    boost::shared_ptr<Skin> skin = controller ? controller->getSkin() : boost::shared_ptr<Skin>();
    SubdivisionCorners corners;
    // Has to run before the streams and indices are cleared, because the triangles are assembled
    // from them.
    subdivisionCorners(*this, skin.get(), corners);

    // Fresh streams for the corners' values, in the vertices block (positions)
    // or the primitive's own mappings.
    owner->clearStreams();
    owner->clearVertices();
    indices.clear();
    // The new streams fold duplicates, which is what joins the corners of neighbouring triangles
    // again.
    boost::shared_ptr<Stream> positionStream(new Stream("VEL_SUBDIVIDE_POSITION_STREAM", 3, false));
    owner->addStream(positionStream);
    owner->addVerticesMapping(StreamMapping(POSITION, positionStream, 0));
    boost::shared_ptr<Stream> normalStream, uvStream, weightStream;
    if (corners.withNormals) {
        normalStream.reset(new Stream("VEL_SUBDIVIDE_NORMAL_STREAM", 3, false));
        owner->addStream(normalStream);
    }
    if (corners.withUvs) {
        uvStream.reset(new Stream("VEL_SUBDIVIDE_UV_STREAM", 2, false));
        owner->addStream(uvStream);
    }
    mappings.clear();
    // The VERTEX mapping leads to the vertices block, not to values of its own, so its stream
    // bears the block's ID and has a stride of 0.
    boost::shared_ptr<Stream> placeholder(new Stream(owner->getVerticesID(), 0, false));
    mappings.push_back(StreamMapping(VERTEX, placeholder, 0));
    if (corners.withNormals)
        mappings.push_back(StreamMapping(NORMAL, normalStream, 1));
    // Offsets follow the order in which the loop below pushes indices: position 0, normal 1, then
    // texture coordinates at 2, or at 1 without normals.
    if (corners.withUvs)
        mappings.push_back(StreamMapping(TEXCOORD, uvStream, corners.withNormals ? 2 : 1));

    // One index tuple per corner; equal values share their stream entry. A
    // position seen for the first time is a new skin vertex with the
    // corner's influences.
    std::vector<std::uint32_t> newVCount;
    std::vector<std::int32_t> newV;
    if (skin)
        weightStream.reset(new Stream("VEL_SUBDIVIDE_WEIGHT_STREAM", 1, false));
    indices.reserve(corners.positions.size() * mappings.size());
    for (std::size_t c = 0; c < corners.positions.size(); ++c) {
        const int before = positionStream->count;
        const int position = positionStream->insertValue(3, corners.positions[c].data());
        // insertValue returns the old count for an appended tuple and a smaller index for a known
        // one. In a first triangle with six distinct points, p0, m01 and m02 get 0, 1 and 2; the
        // second m01 returns 1 while the count is 3 and adds nothing; m12 gets 3 and is new. The
        // influences of the first corner at a position thus stand for later corners there.
        if (skin && position == before) {
            // Entry i of the new vcount belongs to position i, since both grow together. It counts
            // pairs: two influences give a count of 2 and four numbers in newV.
            newVCount.push_back(static_cast<std::uint32_t>(corners.influenceBegin[c + 1] - corners.influenceBegin[c]));
            for (std::size_t m = corners.influenceBegin[c]; m < corners.influenceBegin[c + 1]; ++m) {
                newV.push_back(corners.influenceJoints[m]);
                // Weights are folded too, so newV holds an index into weightStream and equal
                // weights share it.
                newV.push_back(weightStream->insertValue(1, &corners.influenceWeights[m]));
            }
        }
        // Pushed for known positions as well: a corner needs its full tuple even when it adds no
        // new value.
        indices.push_back(static_cast<unsigned int>(position));
        if (corners.withNormals)
            indices.push_back(static_cast<unsigned int>(normalStream->insertValue(3, corners.normals[c].data())));
        if (corners.withUvs)
            indices.push_back(static_cast<unsigned int>(uvStream->insertValue(2, corners.uvs[c].data())));
    }

    if (skin) {
        // The weight indices in newV address weightStream.
        skin->useVertexWeightsStream(weightStream);
        // vcount divides v among the vertices, so the two have to be replaced together; one new
        // and one old would pair vertices with foreign influences.
        skin->setVCount(std::move(newVCount));
        skin->setV(std::move(newV));
    }
}

boost::shared_ptr<IMeshPrimitive> TriangleMeshPrimitive::clone(boost::shared_ptr<Mesh> owner)
{
    if (!owner)
        return boost::shared_ptr<IMeshPrimitive>();
    // The copied mappings share their streams with this primitive, while the indices are the
    // clone's own. A bounding volume is not handed on.
    return boost::shared_ptr<IMeshPrimitive>(new TriangleMeshPrimitive(owner, mappings, indices));
}

} // namespace scene
} // namespace velmaris
