/*
 * Translates between semantic names and enumeration values, with a table searched for reading and
 * an array indexed by value for writing. Aliases are not preserved: TEXTANGENT reads as TANGENT
 * and is written back as TANGENT.
 */
#include "scene/geometry/StreamSemantic.h"

namespace velmaris {
namespace scene {

StreamSemantic streamSemanticFromString(std::string text)
{
    static const struct {
        const char* text;
        StreamSemantic semantic;
    } table[] = {
        {"VERTEX", VERTEX},       {"POSITION", POSITION},   {"COLOR", COLOR},         {"NORMAL", NORMAL},
        {"BINORMAL", BINORMAL},   {"TEXBINORMAL", BINORMAL}, {"TANGENT", TANGENT},    {"TEXTANGENT", TANGENT},
        {"TEXCOORD", TEXCOORD},   {"TEXCOORD0", TEXCOORD},  {"TEXCOORD1", TEXCOORD1}, {"TEXCOORD2", TEXCOORD2},
        {"TEXCOORD3", TEXCOORD3}, {"TEXCOORD4", TEXCOORD4}, {"TEXCOORD5", TEXCOORD5}, {"TEXCOORD6", TEXCOORD6},
        {"TEXCOORD7", TEXCOORD7},
    };
    for (const auto& entry : table)
        if (text == entry.text)
            return entry.semantic;
    return INVALID;
}

std::string streamSemanticToString(StreamSemantic semantic)
{
    // The order must follow the enumerators' values: TEXCOORD7 is 10, so NORMAL has to stand at
    // index 11.
    static const char* const names[] = {"VERTEX",    "POSITION",  "COLOR",     "TEXCOORD",  "TEXCOORD1",
                                        "TEXCOORD2", "TEXCOORD3", "TEXCOORD4", "TEXCOORD5", "TEXCOORD6",
                                        "TEXCOORD7", "NORMAL",    "BINORMAL",  "TANGENT"};
    const int value = static_cast<int>(semantic);
    // 13 is TANGENT, the last name; INVALID (14) would read past the array.
    if (value < 0 || value > 13)
        return "INVALID";
    return names[value];
}

} // namespace scene
} // namespace velmaris
