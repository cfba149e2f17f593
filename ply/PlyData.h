#pragma once

#include <cstddef>
#include <vector>

#include "ply/PlyTypes.h"

namespace velmaris {
namespace ply {

// The faces of a file, flat: every index face after face, and the index
// count of each face. While every face is a triangle the counts are not
// kept, which saves a list as long as the face count in the common case.
struct PlyFaces {
    std::vector<unsigned int> indices;
    // Index count per face; empty while every face read has three indices.
    std::vector<unsigned int> sizes;
    std::size_t count = 0;

    bool allTriangles() const { return sizes.empty(); }
    unsigned int sizeAt(std::size_t face) const { return sizes.empty() ? 3u : sizes[face]; }
};

// What the parser reads from one file: the header tables and the per-vertex
// values of the four streams, tuple n of each belonging to vertex n.
struct PlyData {
    std::vector<PlyElement> elements;
    std::vector<PlyProperty> vertexProperties;
    PlyFaces faces;

    // Vertex records read (0 while the vertex element declares no property).
    std::size_t vertexCount = 0;
    std::vector<float> positions; // x, y, z per vertex; empty without "x"
    std::vector<float> normals;   // nx, ny, nz per vertex; empty without "nx"
    std::vector<float> uvs;       // u, v per vertex; empty without "u"
    std::vector<float> colors;    // red, green, blue, alpha per vertex; empty without "red"
};

} // namespace ply
} // namespace velmaris
