#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "ply/PlyData.h"
#include "ply/PlyParserTypes.h"
#include "ply/detail/PlyPropertyTable.h"

namespace velmaris {
namespace ply {
namespace detail {

// Where the values of a body go, for the reading of one thread and of
// several alike.

// Each vertex property writes one component of a group (a stream role of
// plyStreams: position, normal, uv, colour) straight into that group's
// list. A group is filled when its opening name ("x", "nx", "u", "red") is
// declared; its other components take the group's defaults unless declared
// (alpha 1, the others 0). The values of other names, and of names whose
// group is not filled, are read and dropped.
typedef int Group;
constexpr Group DROPPED = PLY_STREAM_NONE;
constexpr Group POSITIONS = PLY_STREAM_POSITIONS;
constexpr Group GROUPS = PLY_STREAM_COUNT;

inline std::size_t strideOf(Group group) { return static_cast<std::size_t>(plyStreams[group].stride); }

struct Target {
    int group;
    int component;
};

struct VertexLayout {
    bool filled[GROUPS] = {};
    std::vector<Target> targets; // one per vertex property, in header order

    explicit VertexLayout(const PlyData& data)
    {
        for (const PlyProperty& property : data.vertexProperties)
            for (Group group = POSITIONS; group < GROUPS; ++group)
                filled[group] = filled[group] || property.first == plyStreams[group].opener;
        targets.reserve(data.vertexProperties.size());
        for (const PlyProperty& property : data.vertexProperties) {
            const PlyPropertyInfo* info = plyPropertyInfo(property.first);
            targets.push_back(info && filled[info->stream] ? Target{info->stream, info->component}
                                                           : Target{DROPPED, 0});
        }
    }
};

inline std::vector<float>* groupList(PlyData& data, Group group) { return &(data.*plyStreams[group].values); }

// Makes the vertex lists long enough for `records` vertices: new entries
// take their group's defaults.
inline void growVertexLists(const VertexLayout& layout, PlyData& out, std::size_t records)
{
    for (Group group = POSITIONS; group < GROUPS; ++group) {
        if (!layout.filled[group])
            continue;
        std::vector<float>& list = *groupList(out, group);
        const std::size_t used = list.size();
        const std::size_t stride = strideOf(group);
        list.resize(records * stride, 0.0f);
        for (std::size_t component = 0; component < stride; ++component) {
            const float value = plyStreams[group].defaults[component];
            if (value != 0.0f)
                for (std::size_t at = used + component; at < list.size(); at += stride)
                    list[at] = value;
        }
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
        for (Group group = POSITIONS; group < GROUPS; ++group) {
            advance[group] = layout.filled[group] ? strideOf(group) : 0;
            at[group] = layout.filled[group] ? groupList(out, group)->data() + record * strideOf(group) : dropped;
        }
    }
    void next()
    {
        for (Group group = POSITIONS; group < GROUPS; ++group)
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

inline PlyParserTypes::Status checkIndices(const FaceScan& scan, const PlyData& out)
{
    if (scan.largest >= 0 && static_cast<std::uint64_t>(scan.largest) >= out.vertexCount)
        return PlyParserTypes::FACE_INDEX_OUT_OF_RANGE;
    return PlyParserTypes::OK;
}

} // namespace detail
} // namespace ply
} // namespace velmaris
