#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/window/Viewport.h"

namespace velmaris {
namespace engine {
namespace window {

// How a window's area is divided into viewports.
class VELMARIS_ENGINE_API ILayout {
public:
    virtual ~ILayout() = default;
    virtual boost::shared_ptr<Viewport> getViewport() const = 0;
    // Asks for the object under (x, y), window pixels with y from the
    // bottom. Answered after this returns, at the window's next update(),
    // by "ObjectPicked": node id, instance index, primitive index, triangle
    // index within the primitive, distance from the eye, tag. A miss is not
    // answered.
    virtual void requestPick(int x, int y, const std::string& tag) = 0;
};

} // namespace window
} // namespace engine
} // namespace velmaris
