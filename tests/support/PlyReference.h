/*
 * Reads PLY text into per-face lists and flat float arrays, then compares them with the parser's
 * PlyData. The header fills the element list and the vertex properties, which then steer the walk
 * through the body in declared order. Upper bounds of face indices are checked last, once the
 * vertices are counted. Parsing appends to its output without clearing it, so it needs a fresh
 * ReferencePly, and after an error that holds whatever was read before.
 */
#pragma once

// A plain reading of the accepted PLY subset, word by word through a text
// stream, the way the format is described. The fast parser must give exactly
// what this gives, on real files and on anything the fuzzer makes up.

#include <cstdint>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "ply/PlyData.h"
#include "ply/PlyParser.h"

namespace velmaris {
namespace testing {

struct ReferencePly {
    std::vector<ply::PlyElement> elements;
    std::vector<ply::PlyProperty> vertexProperties;
    std::vector<std::vector<std::int32_t>> faces;
    // Vertices really read from the body, not the number the header declares.
    std::size_t vertexCount = 0;
    std::vector<float> positions, normals, uvs, colors;
};

namespace reference_detail {

enum Read { OK, END, BAD };

// Skipping white space first separates text that has run out (END) from a word that is no number
// or is out of range (BAD). Extraction stops at the first character that doesn't fit: for an int,
// 3.5 yields 3, and the next int read meets .5 and is BAD.
template <typename T>
Read readNumber(std::istream& in, T& value)
{
    in >> std::ws;
    if (in.eof())
        return END;
    if (!(in >> value))
        return BAD;
    return OK;
}

// Only for body reads that did not return OK; the header maps END and BAD to codes of its own.
inline ply::PlyParser::Status failure(Read r)
{
    return r == END ? ply::PlyParser::BODY_TOO_SHORT : ply::PlyParser::BAD_VALUE;
}

} // namespace reference_detail

inline ply::PlyParser::Status referencePlyParse(const std::string& text, ReferencePly& out)
{
    using namespace reference_detail;
    using ply::PlyParser;
    std::istringstream in(text);
    // Keeps the point as decimal separator whatever the global locale is.
    in.imbue(std::locale::classic());
    std::string word, rest;

    if (!(in >> word) || word != "ply")
        return PlyParser::NOT_PLY;
    // True while property lines belong to a vertex element.
    bool recording = false;
    for (;;) {
        // The header is taken word by word, so an unknown word is passed over alone and the one
        // after it is looked at in turn.
        if (!(in >> word))
            return PlyParser::HEADER_NOT_TERMINATED;
        if (word == "format") {
            if (!(in >> word))
                return PlyParser::HEADER_NOT_TERMINATED;
            if (word != "ascii")
                return PlyParser::BINARY_FORMAT;
            // The version has to be present, but its value is not checked.
            if (!(in >> word))
                return PlyParser::HEADER_NOT_TERMINATED;
        } else if (word == "comment") {
            // Drops the rest of the line, so keywords inside a comment have no effect.
            std::getline(in, rest);
        } else if (word == "element") {
            if (!(in >> word))
                return PlyParser::HEADER_NOT_TERMINATED;
            int count = 0;
            Read r = readNumber(in, count);
            if (r == END)
                return PlyParser::HEADER_NOT_TERMINATED;
            if (r == BAD)
                return PlyParser::BAD_ELEMENT_COUNT;
            ply::PlyElementKind kind = ply::plyElementKindFromName(word);
            // A negative count is accepted here; the body loops then run zero times.
            out.elements.emplace_back(kind, count);
            recording = kind == ply::PLY_ELEMENT_VERTEX;
        } else if (word == "property") {
            if (recording) {
                std::string type;
                if (!(in >> type >> word))
                    return PlyParser::HEADER_NOT_TERMINATED;
                out.vertexProperties.emplace_back(ply::plyPropertyNameFromWord(word),
                                                  ply::plyPropertyTypeFromWord(type));
            } else {
                // Covers the face list declaration as well: the body takes a face to be a count
                // followed by its indices, whatever the header says.
                std::getline(in, rest);
            }
        } else if (word == "end_header") {
            break;
        }
    }

    // Tells whether the next read begins on a fresh line. Word reads stop right behind the word,
    // as after end_header, so line skipping must finish that line first.
    bool atLineStart = false;
    // The first component decides for its whole group: y and z without x give no positions, while
    // x alone gives positions with y and z at 0.
    bool x = false, nx = false, u = false, red = false;
    for (const ply::PlyProperty& p : out.vertexProperties) {
        x = x || p.first == ply::PLY_NAME_X;
        nx = nx || p.first == ply::PLY_NAME_NX;
        u = u || p.first == ply::PLY_NAME_U;
        red = red || p.first == ply::PLY_NAME_RED;
    }
    for (const ply::PlyElement& element : out.elements) {
        const int count = element.second;
        if (element.first == ply::PLY_ELEMENT_VERTEX) {
            // Consumes nothing and counts no vertices, so any face index is later out of range.
            if (out.vertexProperties.empty())
                continue;
            for (int i = 0; i < count; ++i) {
                // Slots are indexed by property name: 1 to 3 position, 4 to 6 normal, 7 and 8 uv,
                // 9 to 12 colour. Properties missing from the file stay 0, except alpha, which
                // defaults to 1. Values are kept as read, so a red of 255 stays 255.
                float c[13] = {};
                c[ply::PLY_NAME_ALPHA] = 1.0f;
                for (const ply::PlyProperty& p : out.vertexProperties) {
                    float f = 0.0f;
                    Read r = readNumber(in, f);
                    if (r != OK)
                        return failure(r);
                    c[p.first] = f;
                }
                atLineStart = false;
                if (x)
                    out.positions.insert(out.positions.end(), {c[1], c[2], c[3]});
                if (nx)
                    out.normals.insert(out.normals.end(), {c[4], c[5], c[6]});
                if (u)
                    out.uvs.insert(out.uvs.end(), {c[7], c[8]});
                if (red)
                    out.colors.insert(out.colors.end(), {c[9], c[10], c[11], c[12]});
                ++out.vertexCount;
            }
        } else if (element.first == ply::PLY_ELEMENT_FACE) {
            for (int i = 0; i < count; ++i) {
                int n = 0;
                Read r = readNumber(in, n);
                if (r != OK)
                    return failure(r);
                atLineStart = false;
                std::vector<std::int32_t> face;
                // A count of zero or less reads no index and still adds an empty face.
                for (int k = 0; k < n; ++k) {
                    int index = 0;
                    r = readNumber(in, index);
                    if (r != OK)
                        return failure(r);
                    // Negative values can be refused at once, but the upper bound has to wait, as
                    // the vertex element may follow the faces.
                    if (index < 0)
                        return PlyParser::FACE_INDEX_OUT_OF_RANGE;
                    face.push_back(index);
                }
                out.faces.push_back(face);
            }
        } else if (count >= 1) {
            // Other elements take one line per item. After an element skipped this way the
            // position is already on a fresh line, and another getline would swallow the first
            // item.
            if (!atLineStart)
                std::getline(in, rest);
            for (int i = 0; i < count; ++i)
                if (!std::getline(in, rest))
                    return PlyParser::BODY_TOO_SHORT;
            atLineStart = true;
        }
    }
    for (const auto& face : out.faces)
        for (std::int32_t index : face)
            if (static_cast<std::size_t>(index) >= out.vertexCount)
                return PlyParser::FACE_INDEX_OUT_OF_RANGE;
    return PlyParser::OK;
}

// Empty when the parser's result holds exactly the reference's values (floats
// compared bit for bit); otherwise what differs first.
inline std::string plyDifference(const ply::PlyData& data, const ReferencePly& ref)
{
    // Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match. Empty vectors skip
    // memcmp, since their data() may be null.
    auto sameFloats = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
    };
    if (data.elements != ref.elements)
        return "elements differ";
    if (data.vertexProperties != ref.vertexProperties)
        return "vertex properties differ";
    if (data.vertexCount != ref.vertexCount)
        return "vertex counts differ: " + std::to_string(data.vertexCount) + " and " + std::to_string(ref.vertexCount);
    if (!sameFloats(data.positions, ref.positions))
        return "positions differ";
    if (!sameFloats(data.normals, ref.normals))
        return "normals differ";
    if (!sameFloats(data.uvs, ref.uvs))
        return "uvs differ";
    if (!sameFloats(data.colors, ref.colors))
        return "colors differ";
    // Checked before the loop so that sizeAt is asked only about faces the parser has.
    if (data.faces.count != ref.faces.size())
        return "face counts differ";
    // Position in the parser's flat index list: a triangle and a quad use 0 to 2 and 3 to 6,
    // leaving it at 7, which must equal the list's size.
    std::size_t at = 0;
    for (std::size_t f = 0; f < ref.faces.size(); ++f) {
        if (data.faces.sizeAt(f) != ref.faces[f].size())
            return "size of face " + std::to_string(f) + " differs";
        for (std::int32_t index : ref.faces[f])
            if (at >= data.faces.indices.size() || data.faces.indices[at++] != static_cast<unsigned int>(index))
                return "indices of face " + std::to_string(f) + " differ";
    }
    if (at != data.faces.indices.size())
        return "index counts differ";
    // Stays true without faces, so the parser must report all triangles for an empty list too.
    bool triangles = true;
    for (const auto& face : ref.faces)
        triangles = triangles && face.size() == 3;
    if (triangles != data.faces.allTriangles())
        return "triangle flag differs";
    return std::string();
}

} // namespace testing
} // namespace velmaris
