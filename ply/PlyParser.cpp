#include "ply/PlyParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ply/detail/PlyBody.h"
#include "ply/detail/PlyLexer.h"
#include "ply/detail/PlyParallelBody.h"

namespace velmaris {
namespace ply {

using namespace detail;

namespace {

// ---------------------------------------------------------------- header

PlyParser::Status parseHeader(Cursor& in, PlyData& out)
{
    std::string word;
    if (!in.word(word) || word != "ply")
        return PlyParser::NOT_PLY;

    // Keywords may stand anywhere; any other word is passed over on its own.
    bool recording = false;
    for (;;) {
        if (!in.word(word))
            return PlyParser::HEADER_NOT_TERMINATED;
        if (word == "format") {
            if (!in.word(word))
                return PlyParser::HEADER_NOT_TERMINATED;
            if (word != "ascii")
                return PlyParser::BINARY_FORMAT;
            if (!in.word(word)) // the version
                return PlyParser::HEADER_NOT_TERMINATED;
        } else if (word == "comment") {
            in.skipRestOfLine();
        } else if (word == "element") {
            if (!in.word(word))
                return PlyParser::HEADER_NOT_TERMINATED;
            std::int32_t count = 0;
            Read r = in.readInt(count);
            if (r == READ_END)
                return PlyParser::HEADER_NOT_TERMINATED;
            if (r == READ_BAD)
                return PlyParser::BAD_ELEMENT_COUNT;
            PlyElementKind kind = plyElementKindFromName(word);
            out.elements.emplace_back(kind, count);
            recording = kind == PLY_ELEMENT_VERTEX;
        } else if (word == "property") {
            if (recording) {
                std::string type;
                if (!in.word(type) || !in.word(word))
                    return PlyParser::HEADER_NOT_TERMINATED;
                out.vertexProperties.emplace_back(plyPropertyNameFromWord(word), plyPropertyTypeFromWord(type));
            } else {
                in.skipRestOfLine();
            }
        } else if (word == "end_header") {
            return PlyParser::OK;
        }
    }
}

// Every value takes at least one character and every skipped line at least
// one, so a header that declares more than the body has room for is refused
// before anything is allocated for it.
PlyParser::Status checkCounts(const PlyData& out, std::uint64_t bodySize)
{
    const std::uint64_t propertyCount = out.vertexProperties.size();
    std::uint64_t needed = 0;
    for (const PlyElement& element : out.elements) {
        if (element.second < 1)
            continue;
        std::uint64_t units = static_cast<std::uint64_t>(element.second);
        if (element.first == PLY_ELEMENT_VERTEX) {
            if (propertyCount == 0)
                continue;
            if (units > bodySize / propertyCount)
                return PlyParser::COUNT_TOO_LARGE;
            units *= propertyCount;
        }
        needed += units;
        if (needed > bodySize)
            return PlyParser::COUNT_TOO_LARGE;
    }
    return PlyParser::OK;
}

// ---------------------------------------------------------------- body

// count vertex records. The lists grow with the records actually read, a
// block at a time, so that a body which runs out early has cost no more
// than what it held.
PlyParser::Status readVertices(Cursor& in, std::int32_t count, const VertexLayout& layout, PlyData& out)
{
    const std::size_t block = 4096;
    float dropped = 0.0f;
    for (std::size_t done = 0; done < static_cast<std::size_t>(count);) {
        const std::size_t records = std::min(block, static_cast<std::size_t>(count) - done);
        growVertexLists(layout, out, out.vertexCount + records);
        VertexCursor cursor(layout, out, out.vertexCount, &dropped);
        for (std::size_t record = 0; record < records; ++record) {
            for (const Target& target : layout.targets) {
                Read r = in.readFloat(cursor.at[target.group][target.component]);
                if (r != READ_OK)
                    return failure(r);
            }
            cursor.next();
        }
        done += records;
        out.vertexCount += records;
    }
    return PlyParser::OK;
}

// count face records: an index count n, then n indices.
PlyParser::Status readFaces(Cursor& in, std::int32_t count, PlyFaces& faces, FaceScan& scan)
{
    for (std::int32_t face = 0; face < count; ++face) {
        std::int32_t n = 0;
        Read r = in.readInt(n);
        if (r != READ_OK)
            return failure(r);
        for (std::int32_t k = 0; k < n; ++k) {
            std::int32_t index = 0;
            r = in.readInt(index);
            if (r != READ_OK)
                return failure(r);
            if (index < 0)
                return PlyParser::FACE_INDEX_OUT_OF_RANGE;
            faces.indices.push_back(static_cast<unsigned int>(index));
            scan.add(index);
        }
        const unsigned int indexCount = n > 0 ? static_cast<unsigned int>(n) : 0u;
        if (!faces.sizes.empty()) {
            faces.sizes.push_back(indexCount);
        } else if (indexCount != 3) {
            // The first face that is no triangle: from now on every size is kept.
            faces.sizes.assign(faces.count, 3u);
            faces.sizes.push_back(indexCount);
        }
        ++faces.count;
    }
    return PlyParser::OK;
}

// count data lines of an element that is not read.
PlyParser::Status skipLines(Cursor& in, std::int32_t count)
{
    // Data lines start on the line after the previous record (or after
    // "end_header"); the rest of that line is not one of them.
    if (in.p[-1] != '\n')
        in.skipRestOfLine();
    for (std::int32_t line = 0; line < count; ++line) {
        if (in.p == in.end)
            return PlyParser::BODY_TOO_SHORT;
        in.skipRestOfLine();
    }
    return PlyParser::OK;
}

// The body element by element on this thread.
PlyParser::Status readBody(Cursor& in, PlyData& out)
{
    const VertexLayout layout(out);
    // The box of the referenced positions is kept while the faces are read
    // when every vertex was read before the first face.
    bool verticesFirst = true;
    bool faceSeen = false;
    for (const PlyElement& element : out.elements) {
        if (element.second < 1)
            continue;
        faceSeen = faceSeen || element.first == PLY_ELEMENT_FACE;
        if (element.first == PLY_ELEMENT_VERTEX && !layout.targets.empty() && faceSeen)
            verticesFirst = false;
    }
    FaceScan scan;
    for (const PlyElement& element : out.elements) {
        const std::int32_t count = element.second;
        if (count < 1)
            continue;
        PlyParser::Status status = PlyParser::OK;
        if (element.first == PLY_ELEMENT_VERTEX) {
            if (!layout.targets.empty())
                status = readVertices(in, count, layout, out);
        } else if (element.first == PLY_ELEMENT_FACE) {
            if (verticesFirst && layout.filled[POSITIONS] && !scan.positions) {
                scan.positions = out.positions.data();
                scan.vertices = out.vertexCount;
            }
            status = readFaces(in, count, out.faces, scan);
        } else {
            status = skipLines(in, count);
        }
        if (status != PlyParser::OK)
            return status;
    }
    keepBounds(scan, out);
    return checkIndices(scan, out);
}

} // namespace

PlyParser::Status PlyParser::parse(const char* data, std::size_t size, PlyData& out)
{
    return parse(data, size, out, Options());
}

PlyParser::Status PlyParser::parse(const char* data, std::size_t size, PlyData& out, const Options& options)
{
    out = PlyData();
    Cursor in(data, data + size);
    Status status = parseHeader(in, out);
    if (status != OK)
        return status;
    status = checkCounts(out, static_cast<std::uint64_t>(in.end - in.p));
    if (status != OK)
        return status;

    if (options.threads > 1 && static_cast<std::size_t>(in.end - in.p) >= options.parallelThreshold) {
        PlyData header;
        header.elements = out.elements;
        header.vertexProperties = out.vertexProperties;
        if (readBodyInParallel(in, out, options, status))
            return status;
        // Read again from the start of the body, one thread, from nothing.
        out = std::move(header);
    }
    return readBody(in, out);
}

const char* PlyParser::message(Status status)
{
    switch (status) {
    case OK:
        return "";
    case NOT_PLY:
        return "[ERROR] Could not load Ply. Not a valid header.";
    case BINARY_FORMAT:
        return "[ERROR] Could not load Ply. No support for binary ply.";
    case HEADER_NOT_TERMINATED:
        return "[ERROR] Could not load Ply. The header has no end_header.";
    case BAD_ELEMENT_COUNT:
        return "[ERROR] Could not load Ply. An element count is not a number.";
    case COUNT_TOO_LARGE:
        return "[ERROR] Could not load Ply. The header declares more data than the file holds.";
    case BODY_TOO_SHORT:
        return "[ERROR] Could not load Ply. The body ends before the data the header declares.";
    case BAD_VALUE:
        return "[ERROR] Could not load Ply. A body value is not a valid number.";
    case FACE_INDEX_OUT_OF_RANGE:
        return "[ERROR] Could not load Ply. A face index is not the index of a vertex read.";
    }
    return "[ERROR] Could not load Ply.";
}

} // namespace ply
} // namespace velmaris
