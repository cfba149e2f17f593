#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <Eigen/Core>

#include "core/event/EventBase.h"
#include "engine/Export.h"
#include "engine/fx/FXManager.h"
#include "engine/fx/FXPipeline.h"
#include "engine/fx/FXRenderTarget.h"
#include "engine/logic/CameraInputHandler.h"
#include "engine/logic/LogicManager.h"
#include "engine/scenegraph/IRenderScene.h"
#include "engine/window/ILayout.h"

namespace velmaris {
namespace scene {
class SceneManager;
} // namespace scene

namespace engine {
namespace window {

// Result of a pick: what lies under a window pixel.
struct VELMARIS_ENGINE_API PickResult {
    bool hit = false;
    std::string nodeID;
    unsigned int instanceIndex = 0;  // over the node's combined instance list
    unsigned int primitiveIndex = 0;
    unsigned int triangleIndex = 0;  // within the primitive
    float distance = 0.0f;           // along the eye ray, world units
};

// Renders a scene off screen into its colour render target.
//
// Every call but the event handlers runs on the GUI thread; init, update,
// render, resize and the destructor with the window's GL context current.
// The handled events ("ChangeMaterialParameter", "ActiveCamera",
// "GeometryTopologyUpdate") may arrive on any thread; they are queued and
// applied by update(), and the change callback asks for it. A parameter
// change is answered by "MaterialParameterUpdated".
class VELMARIS_ENGINE_API Window : public core::event::EventBase {
public:
    Window(boost::shared_ptr<core::event::EventManager> manager, std::string name);
    ~Window() override;

    // Also gives the manager to the FXManager.
    void setEventManager(boost::shared_ptr<core::event::EventManager> manager) override;
    virtual boost::shared_ptr<logic::LogicManager> getLogicManager() const;
    virtual boost::shared_ptr<logic::CameraInputHandler> getCameraInputHandler() const;
    virtual boost::shared_ptr<ILayout> getLayout() const;
    // An empty pointer is ignored.
    virtual void setLayout(boost::shared_ptr<ILayout> layout);

    std::string getName() const;

    // Makes the GL resources; needs a current context. False when the GL
    // functions the engine needs (framebuffer objects, vertex buffers,
    // shaders) are missing.
    bool init();
    bool isInited() const;

    // Called whenever a change waits for the next update(): a handled
    // event, or a parameter, technique or effect changed through the FX
    // manager. May run on any thread, under the engine's lock: it must only
    // queue a repaint. An empty function stops the calls; once this returns,
    // no call of the previous callback is under way.
    void setChangeCallback(std::function<void()> callback);

    // The scene to draw; an empty pointer detaches. The effects, materials
    // and full-screen passes of the scene drawn before are dropped, so the
    // new scene is drawn from its own materials.
    void attach(boost::shared_ptr<scene::SceneManager> scene);
    boost::shared_ptr<scene::SceneManager> getSceneManager() const;

    // Applies queued events, copies what changed in the scene (the scene
    // lock held only to take it), answers queued picks once the picking
    // hierarchies they need are built (large meshes: on a worker thread).
    void update();
    // Draws the copied scene into the colour render target (no scene lock).
    void render();
    // The same into `target` instead, of the window's size: a host draws
    // straight into its own framebuffer and copies nothing.
    void render(fx::FXRenderTarget& target);

    boost::shared_ptr<fx::FXRenderTarget> getColorRenderTarget() const;
    void resize(const Eigen::Vector2i& size);
    void resize(int width, int height);
    Eigen::Vector2i getSize() const;

    boost::shared_ptr<scenegraph::IRenderScene> getRenderScene() const;
    boost::shared_ptr<fx::FXManager> getFXManager() const;
    boost::shared_ptr<fx::FXPipeline> getFXPipeline() const;

    // What lies under (x, y), y from the bottom, as of the last update();
    // waits for picking hierarchies still being built.
    PickResult pick(int x, int y) const;

    // Background colour of the render (RGBA, 0 to 1).
    void setBackgroundColor(const Eigen::Vector4f& color);
    Eigen::Vector4f getBackgroundColor() const;

    // The sid of the camera instance drawn from; empty for the fitted camera.
    std::string getActiveCameraSID() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace window
} // namespace engine
} // namespace velmaris
