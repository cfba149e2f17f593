#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamSemantic.h"

namespace velmaris {
namespace scene {

// Binds a semantic to a stream at an offset inside a primitive's index tuple.
// Copies share the stream.
class VELMARIS_SCENE_API StreamMapping {
public:
    StreamMapping(StreamSemantic semantic, boost::shared_ptr<Stream> stream, int offset);
    StreamMapping(std::string semantic, boost::shared_ptr<Stream> stream, int offset);
    StreamMapping(const StreamMapping&) = default;
    StreamMapping& operator=(const StreamMapping&) = default;
    virtual ~StreamMapping();

    StreamSemantic semantic;
    boost::shared_ptr<Stream> stream;
    int offset;
};

} // namespace scene
} // namespace velmaris
