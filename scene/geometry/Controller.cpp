/*
 * Resolves a deformed library entry to the shape underneath it and holds its own stream objects,
 * separate from the caller's list.
 */
#include "scene/geometry/Controller.h"

#include "scene/geometry/IGeometry.h"
#include "scene/geometry/Morph.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"

namespace velmaris {
namespace scene {

Controller::Controller(std::string id, std::string name) : id(std::move(id)), name(std::move(name)) {}

Controller::~Controller() = default;

boost::shared_ptr<IGeometry> Controller::getSourceGeometry() const
{
    // The order matters when both are set: the morph is not consulted, even if the skin's source
    // is empty.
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
