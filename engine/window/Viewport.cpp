/*
 * Holds a renderer together with the rectangle it draws into.
 */
#include "engine/window/Viewport.h"

namespace velmaris {
namespace engine {
namespace window {

Viewport::Viewport(boost::shared_ptr<renderer::IRenderer> renderer) : sceneRenderer(std::move(renderer)) {}

void Viewport::setRectangle(int x_, int y_, int width_, int height_)
{
    x = x_;
    y = y_;
    // Sizes of zero or less become 1, so neither side is ever empty.
    width = width_ > 0 ? width_ : 1;
    height = height_ > 0 ? height_ : 1;
}

} // namespace window
} // namespace engine
} // namespace velmaris
