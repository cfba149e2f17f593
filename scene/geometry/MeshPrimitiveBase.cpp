/*
 * Reads and extends the index tuples that tie a primitive's corners to float streams. A tuple has
 * one slot per distinct mapping offset; the VERTEX slot stands for what the owning mesh's vertices
 * block holds, while other mappings name streams directly. appendFace first makes the streams and
 * mappings it lacks, then resolves each value's stream and slot, and only then stores values and
 * widens the box. The mesh is held weakly, so methods that need it lock it first and must cope
 * with its absence.
 */
#include "scene/geometry/MeshPrimitiveBase.h"

#include <algorithm>
#include <limits>

#include "core/logger/BasicDecorator.h"
#include "core/logger/ConsoleWriter.h"
#include "core/logger/FileWriterFactory.h"
#include "scene/geometry/Mesh.h"

namespace velmaris {
namespace scene {

namespace {

const char* const noVertexMapping = " [ERROR] Found a TriangleMeshPrimitive with no VERTEX stream mapping.";
const char* const invalidSlot = " [ERROR] Invalid stream mapping index for this vertex semantic.";

} // namespace

MeshPrimitiveBase::MeshPrimitiveBase(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings), std::vector<unsigned int>())
{
}

MeshPrimitiveBase::MeshPrimitiveBase(boost::shared_ptr<Mesh> owner, std::vector<StreamMapping> mappings,
                                     std::vector<unsigned int> indices)
    : mesh(owner), mappings(std::move(mappings)), indices(std::move(indices)), materialSymbol("velmaris_material")
{
    // The logger must be ready before calculateMinMax, which writes a warning when there are no
    // positions.
    initLogger();
    type = TRIANGLES;
    const float largest = std::numeric_limits<float>::max();
    // Inverted corners let the first widen replace both: a point at x 3 makes the lower and the
    // upper x 3. Starting from zero would put the origin in the box.
    bvMin = core::utils::Vector<float, 3>(largest, largest, largest);
    bvMax = core::utils::Vector<float, 3>(-largest, -largest, -largest);
    calculateMinMax();
}

MeshPrimitiveBase::MeshPrimitiveBase(boost::shared_ptr<Mesh> owner, std::vector<StreamMapping> mappings,
                                     std::vector<unsigned int> indices, const core::utils::Vector<float, 3>& bvMin,
                                     const core::utils::Vector<float, 3>& bvMax)
    : mesh(owner), mappings(std::move(mappings)), indices(std::move(indices)), materialSymbol("velmaris_material"),
      bvMin(bvMin), bvMax(bvMax)
{
    initLogger();
    type = TRIANGLES;
}

MeshPrimitiveBase::~MeshPrimitiveBase() = default;

void MeshPrimitiveBase::initLogger()
{
    boost::shared_ptr<core::logger::IWriter> file =
        core::logger::FileWriterFactory::getInstance()->getFileWriter("SceneManager.log");
    file->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(file);
    boost::shared_ptr<core::logger::IWriter> console(new core::logger::ConsoleWriter());
    console->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(console);
}

const std::vector<unsigned int>& MeshPrimitiveBase::getIndexStream() const { return indices; }
int MeshPrimitiveBase::getIndexStreamStride() { return calculateIndexStreamStride(); }
const std::vector<StreamMapping>& MeshPrimitiveBase::getStreamMapping() const { return mappings; }
IMeshPrimitive::Type MeshPrimitiveBase::getType() { return type; }
core::utils::Vector<float, 3> MeshPrimitiveBase::getBVMin() { return bvMin; }
core::utils::Vector<float, 3> MeshPrimitiveBase::getBVMax() { return bvMax; }
void MeshPrimitiveBase::setMaterialSymbol(std::string symbol) { materialSymbol = std::move(symbol); }
std::string MeshPrimitiveBase::getMaterialSymbol() { return materialSymbol; }

std::vector<boost::shared_ptr<IPrimitive>> MeshPrimitiveBase::getPrimitives()
{
    const unsigned int n = getCount();
    std::vector<boost::shared_ptr<IPrimitive>> out;
    out.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
        boost::shared_ptr<IPrimitive> face = getPrimitiveAt(i);
        // One unreadable face empties the whole result, so a caller gets either all faces or none.
        if (!face)
            return std::vector<boost::shared_ptr<IPrimitive>>();
        out.push_back(face);
    }
    return out;
}

Eigen::Matrix<float, 3, 1> MeshPrimitiveBase::getBVCenter()
{
    Eigen::Matrix<float, 3, 1> centre;
    // Meaningful only once a position has widened the box; Mesh::computeBounds leaves out
    // primitives with inverted corners before it asks for centres.
    for (int i = 0; i < 3; ++i)
        centre[i] = bvMin[i] + (bvMax[i] - bvMin[i]) * 0.5f;
    return centre;
}

int MeshPrimitiveBase::calculateIndexStreamStride()
{
    // Mapping lists are short; counting in place spares an allocation on
    // every tuple read.
    int distinct = 0;
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        bool seen = false;
        // Mappings that share an offset share one index in the tuple and count once: offsets 0, 0
        // and 1 give a stride of 2.
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = mappings[j].offset == mappings[i].offset;
        distinct += seen ? 0 : 1;
    }
    return distinct;
}

void MeshPrimitiveBase::widen(const float* values, int size)
{
    for (int i = 0; i < 3; ++i) {
        // Components that a short position lacks count as 0, so (3, 4) widens z to include 0.
        const float v = i < size ? values[i] : 0.0f;
        bvMin[i] = std::min(bvMin[i], v);
        bvMax[i] = std::max(bvMax[i], v);
    }
}

void MeshPrimitiveBase::calculateMinMax()
{
    // Locking keeps the mesh alive during the scan; if it is gone there are no positions and the
    // corners stay as they were.
    boost::shared_ptr<Mesh> owner = mesh.lock();
    boost::shared_ptr<Stream> positions;
    if (owner) {
        for (const StreamMapping& mapping : owner->vertices) {
            if (mapping.semantic == POSITION) {
                positions = mapping.stream;
                break;
            }
        }
    }
    if (!positions) {
        logger << "[WARN] could not calculate min/max for MeshPrimitive. No Position semantic.";
        return;
    }
    const int w = calculateIndexStreamStride();
    // A width of 0, from an empty mapping list, would never advance the loop below.
    if (w <= 0 || positions->stride <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(positions->stride);
    const int used = static_cast<int>(std::min<std::size_t>(stride, 3));
    // Only positions named by an index count, not all those in the stream. With a width of 2 and
    // VERTEX at offset 0, indices 4, 0, 7, 1 widen the box by positions 4 and 7.
    for (std::size_t start = 0; start < indices.size(); start += static_cast<std::size_t>(w)) {
        for (const StreamMapping& mapping : mappings) {
            unsigned int p = 0;
            if (mapping.semantic != VERTEX || !readIndex(start, mapping, p))
                continue;
            if ((static_cast<std::size_t>(p) + 1) * stride > positions->data.size())
                continue; // an index past the stream's end names no position
            widen(positions->data.data() + static_cast<std::size_t>(p) * stride, used);
        }
    }
}

boost::shared_ptr<Stream> MeshPrimitiveBase::streamBySemantic(const Mesh* owner, StreamSemantic semantic) const
{
    // The primitive's own mapping wins over the mesh's vertices block, and the first match decides
    // even if its stream is empty. A null owner just leaves out the second search.
    for (const StreamMapping& mapping : mappings)
        if (mapping.semantic == semantic)
            return mapping.stream;
    if (owner)
        for (const StreamMapping& mapping : owner->vertices)
            if (mapping.semantic == semantic)
                return mapping.stream;
    return boost::shared_ptr<Stream>();
}

boost::shared_ptr<Stream> MeshPrimitiveBase::getStreamBySemantic(StreamSemantic semantic)
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    return streamBySemantic(owner.get(), semantic);
}

// Answers either the place in the mapping list or the offset in the index tuple. A semantic found
// only in the mesh's vertices block is reached through the VERTEX entry: with NORMAL at offset 1
// listed before VERTEX at offset 0, POSITION gives place 1 or offset 0. If VERTEX is present but
// the semantic is in neither list, the result is -1 with nothing logged.
int MeshPrimitiveBase::slotForSemantic(const Mesh* owner, StreamSemantic semantic, bool wantOffset)
{
    if (mappings.empty()) {
        logger << noVertexMapping;
        return -1;
    }
    int vertexPosition = -1;
    int vertexOffset = -1;
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        if (mappings[i].semantic == semantic)
            return wantOffset ? mappings[i].offset : static_cast<int>(i);
        if (mappings[i].semantic == VERTEX) {
            vertexPosition = static_cast<int>(i);
            vertexOffset = mappings[i].offset;
        }
    }
    if (vertexPosition < 0) {
        logger << noVertexMapping;
        return -1;
    }
    if (owner)
        for (const StreamMapping& mapping : owner->vertices)
            if (mapping.semantic == semantic)
                return wantOffset ? vertexOffset : vertexPosition;
    return -1;
}

int MeshPrimitiveBase::getStreamMappingIndexForSemantic(StreamSemantic semantic)
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    return slotForSemantic(owner.get(), semantic, false);
}

int MeshPrimitiveBase::getStreamMappingOffsetForSemantic(StreamSemantic semantic)
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    return slotForSemantic(owner.get(), semantic, true);
}

boost::shared_ptr<Stream> MeshPrimitiveBase::validateStreamStateForVertexElement(
    boost::shared_ptr<VertexElement> element, bool fold)
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    if (!element || !owner)
        return boost::shared_ptr<Stream>();
    boost::shared_ptr<Stream> found = streamBySemantic(owner.get(), element->semantic);
    if (found)
        return found;

    if (element->semantic == POSITION) {
        // Stays empty when the vertices block already has entries, and appendFace then refuses the
        // face.
        boost::shared_ptr<Stream> result;
        if (owner->vertices.empty()) {
            result.reset(new Stream("position_stream", element->size, !fold));
            owner->addStream(result);
            owner->addVerticesMapping(StreamMapping(POSITION, result, 0));
        }
        if (!streamBySemantic(owner.get(), VERTEX)) {
            // Stands for the vertices block in the index tuple; never holds values.
            boost::shared_ptr<Stream> placeholder(new Stream(owner->getVerticesID(), element->size, !fold));
            mappings.push_back(StreamMapping(VERTEX, placeholder, 0));
        }
        return result;
    }

    boost::shared_ptr<Stream> created(
        new Stream(streamSemanticToString(element->semantic) + "_stream", element->size, !fold));
    // With offsets packed from 0, the number of distinct ones is the next free slot: after VERTEX
    // at 0, NORMAL gets 1 and TEXCOORD then gets 2.
    const int offset = getIndexStreamStride();
    owner->addStream(created);
    mappings.push_back(StreamMapping(element->semantic, created, offset));
    return created;
}

bool MeshPrimitiveBase::appendFace(const std::vector<boost::shared_ptr<Vertex>>& corners, bool fold)
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    if (!owner)
        return false;
    for (const auto& corner : corners)
        if (!corner)
            return false;

    // Validation may create streams and mappings; a refusal takes them back.
    const std::size_t streamsBefore = owner->streams.size();
    const std::size_t verticesBefore = owner->vertices.size();
    const std::size_t mappingsBefore = mappings.size();
    auto refuse = [&]() {
        // Validation only appends, so cutting the three lists back to their old lengths undoes it.
        owner->streams.erase(owner->streams.begin() + static_cast<std::ptrdiff_t>(streamsBefore),
                             owner->streams.end());
        owner->vertices.erase(owner->vertices.begin() + static_cast<std::ptrdiff_t>(verticesBefore),
                              owner->vertices.end());
        mappings.erase(mappings.begin() + static_cast<std::ptrdiff_t>(mappingsBefore), mappings.end());
        return false;
    };

    for (const auto& corner : corners) {
        for (const auto& element : corner->elements) {
            // An empty element yields an empty stream, so the test below stops before reading its
            // size. A stream made for an earlier corner fixes the size for later ones.
            boost::shared_ptr<Stream> stream = validateStreamStateForVertexElement(element, fold);
            if (!stream || stream->stride != element->size)
                return refuse();
        }
    }

    // Find every stream and slot before storing anything, so that a refusal
    // never leaves values or tuples behind.
    const int w = calculateIndexStreamStride();
    // The width is taken after validation because new mappings can widen the tuple. pending is a
    // member, so its storage is reused from face to face.
    pending.clear();
    for (const auto& corner : corners) {
        for (const auto& element : corner->elements) {
            const int slot = slotForSemantic(owner.get(), element->semantic, true);
            // Offsets with a gap end here: 0 and 5 give a width of 2, and slot 5 would lie outside
            // the tuple.
            if (slot < 0 || slot >= w) {
                logger << invalidSlot;
                return refuse();
            }
            Stream* stream = streamBySemantic(owner.get(), element->semantic).get();
            if (!stream || stream->stride != element->size || element->size <= 0 || !element->values)
                return refuse();
            // Raw pointers suffice: the corners hold the elements, and the mappings or the mesh
            // hold the streams, until the values are stored below.
            pending.push_back(PendingValue{element.get(), stream, slot});
        }
    }

    std::size_t next = 0;
    for (const auto& corner : corners) {
        const std::size_t base = indices.size();
        // Slots for which the corner has no value stay 0: with a width of 2, a lone POSITION
        // stored at index 4 through slot 0 gives the tuple 4, 0.
        indices.resize(base + static_cast<std::size_t>(w), 0u);
        for (std::size_t e = 0; e < corner->elements.size(); ++e) {
            // Both passes walk corners and elements in the same order, which is what pairs each
            // value with its pending entry.
            const PendingValue& value = pending[next++];
            if (value.element->semantic == POSITION)
                widen(value.element->values, value.element->size);
            const int index = value.stream->insertValue(value.element->size, value.element->values);
            indices[base + static_cast<std::size_t>(value.slot)] = static_cast<unsigned int>(index);
        }
    }
    return true;
}

bool MeshPrimitiveBase::readIndex(std::size_t start, const StreamMapping& mapping, unsigned int& index) const
{
    if (mapping.offset < 0)
        return false;
    // An incomplete last tuple fails the test below: start 4 and offset 1 with 5 indices ask for
    // entry 5, and index is left alone.
    const std::size_t at = start + static_cast<std::size_t>(mapping.offset);
    if (at >= indices.size())
        return false;
    index = indices[at];
    return true;
}

bool MeshPrimitiveBase::readTuple(const boost::shared_ptr<Stream>& stream, unsigned int index,
                                  std::vector<float>& out)
{
    if (!stream || stream->stride < 0)
        return false;
    const std::size_t stride = static_cast<std::size_t>(stream->stride);
    // Index 2 with stride 3 covers floats 6 to 8, so data must hold at least 9. out is replaced on
    // success and untouched on failure.
    const std::size_t first = static_cast<std::size_t>(index) * stride;
    if (first + stride > stream->data.size())
        return false;
    out.assign(stream->data.begin() + static_cast<std::ptrdiff_t>(first),
               stream->data.begin() + static_cast<std::ptrdiff_t>(first + stride));
    return true;
}

void MeshPrimitiveBase::applyToVertex(Vertex& vertex, StreamSemantic semantic, std::vector<float> values,
                                      bool positions)
{
    switch (semantic) {
    case POSITION:
        if (positions)
            vertex.setPosition(std::move(values));
        break;
    case COLOR:
        vertex.setColor(std::move(values));
        break;
    case TEXCOORD:
    case TEXCOORD1:
    case TEXCOORD2:
    case TEXCOORD3:
    case TEXCOORD4:
    case TEXCOORD5:
    case TEXCOORD6:
    case TEXCOORD7:
        // The set number is the distance from TEXCOORD, so the eight enumerators must stay
        // consecutive: TEXCOORD gives 0 and TEXCOORD7 gives 7.
        vertex.setTextCoord(static_cast<int>(semantic) - static_cast<int>(TEXCOORD), std::move(values));
        break;
    case NORMAL:
        vertex.setNormal(std::move(values));
        break;
    case BINORMAL:
        vertex.setBinormal(std::move(values));
        break;
    case TANGENT:
        vertex.setTangent(std::move(values));
        break;
    default: // VERTEX and INVALID carry no values of their own
        break;
    }
}

void MeshPrimitiveBase::rebindStreams(
    const std::function<boost::shared_ptr<Stream>(const boost::shared_ptr<Stream>&)>& replace)
{
    // Semantics, offsets and indices stay as they are, so a replacement must hold its tuples in
    // the same order as the stream it stands in for.
    for (StreamMapping& mapping : mappings)
        mapping.stream = replace(mapping.stream);
}

} // namespace scene
} // namespace velmaris
