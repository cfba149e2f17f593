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

    // The box of the positions that the face indices reference, as the
    // triangle primitive finds it: a running std::min and std::max over the
    // indices in file order, from the largest float and its negation.
    // Known when the file has positions and faces, unless a thread reading
    // alone met the faces before the last vertices.
    bool boundsKnown = false;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};

    // Chunks the body was parsed in by several threads; 0 when one thread read it.
    std::size_t parallelChunks = 0;
};

} // namespace ply
} // namespace velmaris
