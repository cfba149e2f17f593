#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "ply/PlyData.h"
#include "ply/PlyParser.h"

namespace velmaris {
namespace ply {
namespace detail {

// Where the values of a body go, for the reading of one thread and of
// several alike.

// Each vertex property writes one component of a group (position, normal,
// uv, colour) straight into that group's list. A group is filled when its
// first name ("x", "nx", "u", "red") is declared; its other components are
// 0 unless declared, alpha 1. The values of other names, and of names whose
// group is not filled, are read and dropped.
enum Group { DROPPED, POSITIONS, NORMALS, UVS, COLORS, GROUPS };
inline const std::size_t strides[GROUPS] = {0, 3, 3, 2, 4};

struct Target {
    int group;
    int component;
};

struct VertexLayout {
    bool filled[GROUPS] = {false, false, false, false, false};
    std::vector<Target> targets; // one per vertex property, in header order

    explicit VertexLayout(const PlyData& data)
    {
        static const int groupOf[13] = {DROPPED, POSITIONS, POSITIONS, POSITIONS, NORMALS, NORMALS, NORMALS,
                                        UVS,     UVS,       COLORS,    COLORS,    COLORS,  COLORS};
        static const int componentOf[13] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 0, 1, 2, 3};
        for (const PlyProperty& property : data.vertexProperties) {
            filled[POSITIONS] = filled[POSITIONS] || property.first == PLY_NAME_X;
            filled[NORMALS] = filled[NORMALS] || property.first == PLY_NAME_NX;
            filled[UVS] = filled[UVS] || property.first == PLY_NAME_U;
            filled[COLORS] = filled[COLORS] || property.first == PLY_NAME_RED;
        }
        targets.reserve(data.vertexProperties.size());
        for (const PlyProperty& property : data.vertexProperties) {
            const int name = property.first >= 0 && property.first < 13 ? property.first : 0;
            const int group = groupOf[name];
            targets.push_back(filled[group] ? Target{group, componentOf[name]} : Target{DROPPED, 0});
        }
    }
};

inline std::vector<float>* groupList(PlyData& data, int group)
{
    std::vector<float>* lists[GROUPS] = {nullptr, &data.positions, &data.normals, &data.uvs, &data.colors};
    return lists[group];
}

// Makes the vertex lists long enough for `records` vertices: new entries are
// 0, alpha 1.
inline void growVertexLists(const VertexLayout& layout, PlyData& out, std::size_t records)
{
    for (int group = POSITIONS; group < GROUPS; ++group) {
        if (!layout.filled[group])
            continue;
        std::vector<float>& list = *groupList(out, group);
        const std::size_t used = list.size();
        list.resize(records * strides[group], 0.0f);
        if (group == COLORS)
            for (std::size_t alpha = used + 3; alpha < list.size(); alpha += 4)
                list[alpha] = 1.0f;
    }
}

// Where the next vertex's values go: one pointer per group, the dropped
// values into a scratch float of the caller's own.
struct VertexCursor {
    float* at[GROUPS];
    std::size_t advance[GROUPS];

    VertexCursor(const VertexLayout& layout, PlyData& out, std::size_t record, float* dropped)
    {
        at[DROPPED] = dropped;
        advance[DROPPED] = 0;
        for (int group = POSITIONS; group < GROUPS; ++group) {
            advance[group] = layout.filled[group] ? strides[group] : 0;
            at[group] = layout.filled[group] ? groupList(out, group)->data() + record * strides[group] : dropped;
        }
    }
    void next()
    {
        for (int group = POSITIONS; group < GROUPS; ++group)
            at[group] += advance[group];
    }
};

// The largest index of the faces read and the box of the positions they
// reference, widened index by index in file order as the triangle primitive
// widens its bounds (a running std::min and std::max, so that of equal
// values, 0 and -0, the first is kept).
struct FaceScan {
    std::int64_t largest = -1;
    const float* positions = nullptr; // null: no box is kept
    std::size_t vertices = 0;         // positions holds this many
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                     -std::numeric_limits<float>::max()};

    void add(std::int32_t index)
    {
        largest = std::max<std::int64_t>(largest, index);
        if (positions && static_cast<std::size_t>(index) < vertices) {
            const float* p = positions + 3 * static_cast<std::size_t>(index);
            for (int i = 0; i < 3; ++i) {
                low[i] = p[i] < low[i] ? p[i] : low[i];
                high[i] = high[i] < p[i] ? p[i] : high[i];
            }
        }
    }
    // Another scan of the indices that follow these.
    void merge(const FaceScan& later)
    {
        largest = std::max(largest, later.largest);
        for (int i = 0; i < 3; ++i) {
            low[i] = later.low[i] < low[i] ? later.low[i] : low[i];
            high[i] = high[i] < later.high[i] ? later.high[i] : high[i];
        }
    }
};

inline void keepBounds(const FaceScan& scan, PlyData& out)
{
    out.boundsKnown = scan.positions != nullptr && scan.largest >= 0;
    for (int i = 0; i < 3; ++i) {
        out.boundsMin[i] = scan.low[i];
        out.boundsMax[i] = scan.high[i];
    }
}

inline PlyParser::Status checkIndices(const FaceScan& scan, const PlyData& out)
{
    if (scan.largest >= 0 && static_cast<std::uint64_t>(scan.largest) >= out.vertexCount)
        return PlyParser::FACE_INDEX_OUT_OF_RANGE;
    return PlyParser::OK;
}

} // namespace detail
} // namespace ply
} // namespace velmaris
