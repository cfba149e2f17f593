/*
 * Builds the binding of a semantic to a shared stream and an offset; text goes through
 * streamSemanticFromString first, so an unknown name gives INVALID.
 */
#include "scene/geometry/StreamMapping.h"

namespace velmaris {
namespace scene {

StreamMapping::StreamMapping(StreamSemantic semantic, boost::shared_ptr<Stream> stream, int offset)
    : semantic(semantic), stream(std::move(stream)), offset(offset)
{
}

StreamMapping::StreamMapping(std::string semantic, boost::shared_ptr<Stream> stream, int offset)
    : StreamMapping(streamSemanticFromString(semantic), std::move(stream), offset)
{
}

StreamMapping::~StreamMapping() = default;

} // namespace scene
} // namespace velmaris
