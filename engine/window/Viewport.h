#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/renderer/IRenderer.h"

namespace velmaris {
namespace engine {
namespace window {

// A rectangle of the window with the renderer that draws the scene into it.
class VELMARIS_ENGINE_API Viewport {
public:
    explicit Viewport(boost::shared_ptr<renderer::IRenderer> renderer);

    boost::shared_ptr<renderer::IRenderer> getSceneRenderer() const { return sceneRenderer; }
    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    void setRectangle(int x, int y, int width, int height);

private:
    boost::shared_ptr<renderer::IRenderer> sceneRenderer;
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
};

} // namespace window
} // namespace engine
} // namespace velmaris
