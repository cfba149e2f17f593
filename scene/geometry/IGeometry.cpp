/*
 * Maps geometry types to fixed display names.
 */
#include "scene/geometry/IGeometry.h"

namespace velmaris {
namespace scene {

std::string IGeometry::typeToString(Type type)
{
    // Switching on int lets default also answer for numbers outside the enumeration, such as 4.
    switch (static_cast<int>(type)) {
    case CONVEX_MESH:
        return "Convex Mesh";
    case MESH:
        return "Mesh";
    case SPLINE:
        return "Spline";
    case INVALID:
        return "Invalid";
    default:
        return "Invalid2";
    }
}

} // namespace scene
} // namespace velmaris
