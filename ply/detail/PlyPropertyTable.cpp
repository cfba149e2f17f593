#include "ply/detail/PlyPropertyTable.h"

namespace velmaris {
namespace ply {

// Declared with the types; defined beside the table it reads.
PlyPropertyName plyPropertyNameFromWord(const std::string& word)
{
    for (const detail::PlyPropertyInfo& property : detail::plyProperties)
        if (word == property.word)
            return property.name;
    return PLY_NAME_OTHER;
}

} // namespace ply
} // namespace velmaris
