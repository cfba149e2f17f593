/*
 * Passes geometry queries on to the skin or morph it holds and keeps its own copies of the streams
 * it is given.
 */
#include "scene/Controller.h"

#include "scene/IGeometry.h"
#include "scene/Morph.h"
#include "scene/Skin.h"
#include "scene/Stream.h"

namespace velmaris {
namespace scene {

Controller::Controller(std::string id, std::string name) : id(std::move(id)), name(std::move(name)) {}

Controller::~Controller() = default;

boost::shared_ptr<IGeometry> Controller::getSourceGeometry() const
{
    // The skin wins when both are set; with neither, the result is an empty pointer.
    if (skin)
        return skin->getSourceGeometry();
    if (morph)
        return morph->getSourceGeometry();
    return boost::shared_ptr<IGeometry>();
}

void Controller::setStreams(const std::vector<Stream>& list)
{
    streams.clear();
    for (const Stream& stream : list)
        streams.push_back(boost::shared_ptr<Stream>(new Stream(stream)));
}

} // namespace scene
} // namespace velmaris
