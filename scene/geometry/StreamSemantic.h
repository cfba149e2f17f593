#pragma once

#include <string>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

// What an input of a geometry means. Texture set k (0 to 7) is "TEXCOORD"
// followed by k: set 0 is TEXCOORD, sets 1 to 7 are TEXCOORD1 to TEXCOORD7.
enum StreamSemantic : int {
    VERTEX = 0,
    POSITION = 1,
    COLOR = 2,
    TEXCOORD = 3,
    TEXCOORD1 = 4,
    TEXCOORD2 = 5,
    TEXCOORD3 = 6,
    TEXCOORD4 = 7,
    TEXCOORD5 = 8,
    TEXCOORD6 = 9,
    TEXCOORD7 = 10,
    NORMAL = 11,
    BINORMAL = 12,
    TANGENT = 13,
    INVALID = 14
};

// Exact comparison (case, length, no trimming); "TEXCOORD0", "TEXBINORMAL"
// and "TEXTANGENT" are read as aliases; any other text is INVALID.
VELMARIS_SCENE_API StreamSemantic streamSemanticFromString(std::string text);
// "INVALID" for INVALID and for every value outside the enumeration.
VELMARIS_SCENE_API std::string streamSemanticToString(StreamSemantic semantic);

} // namespace scene
} // namespace velmaris
