/*
 * Maps primitive types to fixed display names.
 */
#include "scene/geometry/IMeshPrimitive.h"

namespace velmaris {
namespace scene {

std::string IMeshPrimitive::typeToString(Type type)
{
    // The enumeration starts at 1, so a zeroed Type matches no case and comes out as "Invalid2",
    // not "Invalid".
    switch (static_cast<int>(type)) {
    case TRIANGLES:
        return "Triangles";
    case POLYGONS:
        return "Polygons";
    case LINES:
        return "Lines";
    case LINE_STRIPS:
        return "Line Strips";
    case POLYLISTS:
        return "Poly lists";
    case TRIANGLE_FANS:
        return "Triangle Fans";
    case TRIANGLE_STRIPS:
        return "Triangle Strips";
    case INVALID:
        return "Invalid";
    default:
        return "Invalid2";
    }
}

} // namespace scene
} // namespace velmaris
