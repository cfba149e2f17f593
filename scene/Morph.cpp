/*
 * Keeps the source geometry a morph starts from, and its own copies of the streams, so the
 * caller's list may change afterwards.
 */
#include "scene/Morph.h"

#include "scene/IGeometry.h"
#include "scene/Stream.h"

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
