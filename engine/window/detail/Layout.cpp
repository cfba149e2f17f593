/*
 * Holds a viewport for callers and forwards each pick request unchanged to the handler given at
 * construction; an empty handler drops it.
 */
#include "engine/window/detail/Layout.h"

namespace velmaris {
namespace engine {
namespace window {

Layout::Layout(boost::shared_ptr<Viewport> viewport_, PickHandler handler)
    : viewport(std::move(viewport_)), pickHandler(std::move(handler))
{
}

void Layout::requestPick(int x, int y, const std::string& tag)
{
    if (pickHandler)
        pickHandler(x, y, tag);
}

} // namespace window
} // namespace engine
} // namespace velmaris
