#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ply/Export.h"

namespace velmaris {
namespace ply {

// Element kinds, from the element name of an "element" header line.
enum PlyElementKind : std::int32_t {
    PLY_ELEMENT_OTHER = 0,
    PLY_ELEMENT_VERTEX = 1, // "vertex"
    PLY_ELEMENT_FACE = 2,   // "face"
    PLY_ELEMENT_EDGE = 3,   // "edge"
};

// Type words of vertex properties. Recorded only: every value is read as a float.
enum PlyPropertyType : std::int32_t {
    PLY_TYPE_OTHER = 0,
    PLY_TYPE_CHAR = 1,
    PLY_TYPE_UCHAR = 2,
    PLY_TYPE_SHORT = 3,
    PLY_TYPE_USHORT = 4,
    PLY_TYPE_INT = 5,
    PLY_TYPE_UINT = 6,
    PLY_TYPE_FLOAT = 7,
    PLY_TYPE_DOUBLE = 8,
};

// Names of vertex properties; a value of any other name is read and dropped.
enum PlyPropertyName : std::int32_t {
    PLY_NAME_OTHER = 0,
    PLY_NAME_X = 1,
    PLY_NAME_Y = 2,
    PLY_NAME_Z = 3,
    PLY_NAME_NX = 4,
    PLY_NAME_NY = 5,
    PLY_NAME_NZ = 6,
    PLY_NAME_U = 7,
    PLY_NAME_V = 8,
    PLY_NAME_RED = 9,
    PLY_NAME_GREEN = 10,
    PLY_NAME_BLUE = 11,
    PLY_NAME_ALPHA = 12,
    PLY_NAME_COUNT, // not a name: one past the last code
};

// (name code, type code) of one vertex property.
typedef std::pair<std::int32_t, std::int32_t> PlyProperty;
// (kind code, element count as read) of one declared element.
typedef std::pair<std::int32_t, std::int32_t> PlyElement;

// Exact matches; any other word gives code 0.
VELMARIS_PLY_API PlyElementKind plyElementKindFromName(const std::string& name);
VELMARIS_PLY_API PlyPropertyType plyPropertyTypeFromWord(const std::string& word);
VELMARIS_PLY_API PlyPropertyName plyPropertyNameFromWord(const std::string& word);

} // namespace ply
} // namespace velmaris
