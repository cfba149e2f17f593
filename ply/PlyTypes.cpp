/*
 * Maps element names and property type words to their numeric codes by exact, case-sensitive
 * comparison.
 */
#include "ply/PlyTypes.h"

namespace velmaris {
namespace ply {

PlyElementKind plyElementKindFromName(const std::string& name)
{
    if (name == "vertex")
        return PLY_ELEMENT_VERTEX;
    if (name == "face")
        return PLY_ELEMENT_FACE;
    if (name == "edge")
        return PLY_ELEMENT_EDGE;
    return PLY_ELEMENT_OTHER;
}

PlyPropertyType plyPropertyTypeFromWord(const std::string& word)
{
    // The order must follow PlyPropertyType: index plus one is the code, so "float" at index 6
    // gives 7.
    static const char* const words[] = {"char", "uchar", "short", "ushort", "int", "uint", "float", "double"};
    for (int i = 0; i < 8; ++i)
        if (word == words[i])
            return static_cast<PlyPropertyType>(i + 1);
    return PLY_TYPE_OTHER;
}

} // namespace ply
} // namespace velmaris
