#include "engine/window/Window.h"

#include <mutex>

#include "engine/renderer/Renderer.h"
#include "engine/scenegraph/RenderSceneGraph.h"
#include "engine/window/Layout.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace engine {
namespace window {

struct Window::Impl {
    std::string name;
    boost::shared_ptr<logic::LogicManager> logicManager{new logic::LogicManager};
    boost::shared_ptr<logic::CameraInputHandler> cameraHandler{new logic::CameraInputHandler};
    boost::shared_ptr<renderer::Renderer> renderer{new renderer::Renderer};
    boost::shared_ptr<ILayout> layout;
    boost::shared_ptr<scenegraph::RenderSceneGraph> renderScene{new scenegraph::RenderSceneGraph};
    boost::shared_ptr<fx::FXManager> fxManager{new fx::FXManager};
    boost::shared_ptr<fx::FXPipeline> pipeline{new fx::FXPipeline};
    boost::shared_ptr<fx::FXRenderTarget> colorTarget{new fx::FXRenderTarget(fx::FXRenderTarget::Kind::Color)};
    boost::shared_ptr<scene::SceneManager> scene;
    Eigen::Vector2i size{1, 1};
    Eigen::Vector4f background{0.2f, 0.2f, 0.25f, 1.0f};
    bool inited = false;
};

Window::Window(boost::shared_ptr<core::event::EventManager> manager, std::string name) : impl(new Impl)
{
    impl->name = std::move(name);
    impl->logicManager->addInputHandler(impl->cameraHandler);
    boost::shared_ptr<Viewport> viewport(new Viewport(impl->renderer));
    impl->layout.reset(new Layout(viewport, Layout::PickHandler()));
    setEventManager(std::move(manager));
}

Window::~Window()
{
    setEventManager(boost::shared_ptr<core::event::EventManager>());
}

void Window::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    EventBase::setEventManager(manager);
    impl->fxManager->setEventManager(manager);
}

boost::shared_ptr<logic::LogicManager> Window::getLogicManager() const { return impl->logicManager; }
boost::shared_ptr<logic::CameraInputHandler> Window::getCameraInputHandler() const { return impl->cameraHandler; }
boost::shared_ptr<ILayout> Window::getLayout() const { return impl->layout; }

void Window::setLayout(boost::shared_ptr<ILayout> layout)
{
    if (layout)
        impl->layout = std::move(layout);
}

std::string Window::getName() const { return impl->name; }

bool Window::init()
{
    impl->inited = impl->colorTarget->resize(impl->size.x(), impl->size.y());
    return impl->inited;
}

bool Window::isInited() const { return impl->inited; }

void Window::attach(boost::shared_ptr<scene::SceneManager> scene) { impl->scene = std::move(scene); }
boost::shared_ptr<scene::SceneManager> Window::getSceneManager() const { return impl->scene; }

void Window::update() {}
void Window::render() {}

boost::shared_ptr<fx::FXRenderTarget> Window::getColorRenderTarget() const { return impl->colorTarget; }

void Window::resize(const Eigen::Vector2i& size) { resize(size.x(), size.y()); }

void Window::resize(int width, int height)
{
    impl->size = Eigen::Vector2i(width > 0 ? width : 1, height > 0 ? height : 1);
    if (impl->inited)
        impl->colorTarget->resize(impl->size.x(), impl->size.y());
}

Eigen::Vector2i Window::getSize() const { return impl->size; }

boost::shared_ptr<scenegraph::IRenderScene> Window::getRenderScene() const { return impl->renderScene; }
boost::shared_ptr<fx::FXManager> Window::getFXManager() const { return impl->fxManager; }
boost::shared_ptr<fx::FXPipeline> Window::getFXPipeline() const { return impl->pipeline; }

PickResult Window::pick(int, int) const { return PickResult(); }

void Window::setBackgroundColor(const Eigen::Vector4f& color) { impl->background = color; }
Eigen::Vector4f Window::getBackgroundColor() const { return impl->background; }

std::string Window::getActiveCameraSID() const { return std::string(); }

} // namespace window
} // namespace engine
} // namespace velmaris
