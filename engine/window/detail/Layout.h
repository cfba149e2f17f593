#pragma once

#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/window/ILayout.h"

namespace velmaris {
namespace engine {
namespace window {

// One viewport over the whole window; picks go to the window that made it.
class Layout : public ILayout {
public:
    using PickHandler = boost::function<void(int x, int y, const std::string& tag)>;

    Layout(boost::shared_ptr<Viewport> viewport, PickHandler pickHandler);

    boost::shared_ptr<Viewport> getViewport() const override { return viewport; }
    void requestPick(int x, int y, const std::string& tag) override;

private:
    boost::shared_ptr<Viewport> viewport;
    PickHandler pickHandler;
};

} // namespace window
} // namespace engine
} // namespace velmaris
