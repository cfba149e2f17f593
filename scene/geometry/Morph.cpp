#include "scene/geometry/Morph.h"

#include "scene/geometry/IGeometry.h"
#include "scene/geometry/Stream.h"

namespace velmaris {
namespace scene {

Morph::Morph(boost::shared_ptr<IGeometry> source) : source(std::move(source)) {}

Morph::~Morph() = default;

void Morph::setStreams(const std::vector<Stream>& list)
{
    streams.clear();
    for (const Stream& stream : list)
        streams.push_back(boost::shared_ptr<Stream>(new Stream(stream)));
}

} // namespace scene
} // namespace velmaris
