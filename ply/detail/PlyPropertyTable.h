#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ply/PlyData.h"
#include "ply/PlyTypes.h"
#include "scene/geometry/StreamSemantic.h"

namespace velmaris {
namespace ply {
namespace detail {

// The vertex streams a file may fill, in the order the mesh lists them;
// PLY_STREAM_NONE takes the values of names outside the table.
enum PlyStreamRole : int {
    PLY_STREAM_NONE = 0,
    PLY_STREAM_POSITIONS,
    PLY_STREAM_NORMALS,
    PLY_STREAM_UVS,
    PLY_STREAM_COLORS,
    PLY_STREAM_COUNT
};

struct PlyStreamInfo {
    const char* streamName;   // of the mesh's stream
    int stride;
    scene::StreamSemantic semantic;
    int offset;               // of its vertices mapping, whatever its place in the list
    PlyPropertyName opener;   // the name whose declaration fills the stream
    std::vector<float> PlyData::*values;
    float defaults[4];        // of the components a file does not declare
};

inline const PlyStreamInfo plyStreams[PLY_STREAM_COUNT] = {
    {"", 0, scene::POSITION, -1, PLY_NAME_OTHER, nullptr, {0, 0, 0, 0}},
    {"positions_stream", 3, scene::POSITION, 0, PLY_NAME_X, &PlyData::positions, {0, 0, 0, 0}},
    {"normals_stream", 3, scene::NORMAL, 1, PLY_NAME_NX, &PlyData::normals, {0, 0, 0, 0}},
    {"uvs_stream", 2, scene::TEXCOORD, 2, PLY_NAME_U, &PlyData::uvs, {0, 0, 0, 0}},
    {"colors_stream", 4, scene::COLOR, 3, PLY_NAME_RED, &PlyData::colors, {0, 0, 0, 1}},
};

// One entry per vertex property name, in the order of the name codes.
struct PlyPropertyInfo {
    const char* word; // on the property line
    PlyPropertyName name;
    PlyStreamRole stream;
    int component;    // within the stream's tuple
};

inline constexpr PlyPropertyInfo plyProperties[] = {
    {"x", PLY_NAME_X, PLY_STREAM_POSITIONS, 0},      {"y", PLY_NAME_Y, PLY_STREAM_POSITIONS, 1},
    {"z", PLY_NAME_Z, PLY_STREAM_POSITIONS, 2},      {"nx", PLY_NAME_NX, PLY_STREAM_NORMALS, 0},
    {"ny", PLY_NAME_NY, PLY_STREAM_NORMALS, 1},      {"nz", PLY_NAME_NZ, PLY_STREAM_NORMALS, 2},
    {"u", PLY_NAME_U, PLY_STREAM_UVS, 0},            {"v", PLY_NAME_V, PLY_STREAM_UVS, 1},
    {"red", PLY_NAME_RED, PLY_STREAM_COLORS, 0},     {"green", PLY_NAME_GREEN, PLY_STREAM_COLORS, 1},
    {"blue", PLY_NAME_BLUE, PLY_STREAM_COLORS, 2},   {"alpha", PLY_NAME_ALPHA, PLY_STREAM_COLORS, 3},
};

constexpr std::size_t plyPropertyCount = sizeof plyProperties / sizeof plyProperties[0];

constexpr bool tableFollowsTheCodes()
{
    for (std::size_t i = 0; i < plyPropertyCount; ++i)
        if (plyProperties[i].name != static_cast<PlyPropertyName>(i + 1) || plyProperties[i].component < 0
            || plyProperties[i].component >= 4)
            return false;
    return true;
}
static_assert(plyPropertyCount + 1 == PLY_NAME_COUNT, "every name code has an entry in plyProperties");
static_assert(tableFollowsTheCodes(), "plyProperties lists the name codes in order from 1");

// The entry of a name code; null for PLY_NAME_OTHER and any code outside the table.
inline const PlyPropertyInfo* plyPropertyInfo(std::int32_t name)
{
    return name >= 1 && static_cast<std::size_t>(name) <= plyPropertyCount ? &plyProperties[name - 1] : nullptr;
}

} // namespace detail
} // namespace ply
} // namespace velmaris
