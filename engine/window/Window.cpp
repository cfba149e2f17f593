/*
 * Drives one window from queued events to a drawn frame. Event handlers and the layout's pick
 * callback only put work into mutex-guarded queues; update() drains them, copies the scene in
 * short locked steps, passes effects and materials to the FX manager, seeds the camera, applies
 * parameter changes and answers picks. render() draws the copied data and then gives up the mesh
 * arrays, which the hierarchy builder takes over where it still needs them. A pick therefore may
 * wait over several updates until every mesh has its hierarchy, while Window::pick() blocks for
 * the same result.
 */
#include "engine/window/Window.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <atomic>
#include <cmath>
#include <deque>
#include <locale>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include <boost/bind/bind.hpp>
#include <QOpenGLContext>

#include "core/utils/Angles.h"
#include "engine/detail/EngineLog.h"
#include "engine/renderer/detail/Projection.h"
#include "engine/renderer/detail/Renderer.h"
#include "engine/scenegraph/RenderSceneGraph.h"
#include "engine/scenegraph/detail/HierarchyBuilder.h"
#include "engine/scenegraph/detail/MeshBVH.h"
#include "engine/scenegraph/detail/RenderSceneData.h"
#include "engine/scenegraph/detail/SceneCopy.h"
#include "engine/scenegraph/detail/ScenePicker.h"
#include "engine/window/detail/Layout.h"
#include "scene/SceneManager.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace engine {
namespace window {

namespace {

struct ParameterChange {
    std::string materialID;
    std::string name;
    std::string value;
};

struct PickRequest {
    int x;
    int y;
    std::string tag;
};

// A pick taken in at an update: its ray as seen then, answered once every
// mesh has its picking hierarchy.
struct WaitingPick {
    bool valid = false; // false: no ray (a singular view), a miss
    Eigen::Vector3f origin{0.0f, 0.0f, 0.0f};
    Eigen::Vector3f direction{0.0f, 0.0f, -1.0f};
    std::string tag;
};

// Meshes up to this many triangles get their picking hierarchy at once, in
// the update that copied them (some milliseconds at most); larger ones on
// the window's worker, from the arrays the renderer has uploaded.
constexpr unsigned int hierarchyAtOnceTriangles = 1u << 15;

unsigned int triangleCount(const scenegraph::RenderMesh& mesh)
{
    unsigned int total = 0;
    for (const scenegraph::RenderPrimitive& primitive : mesh.primitives)
        total += primitive.triangleCount();
    return total;
}

// False once releaseArrays() has run, and also for a mesh without geometry; one filled array in
// one primitive is enough for true.
bool hasArrays(const scenegraph::RenderMesh& mesh)
{
    for (const scenegraph::RenderPrimitive& primitive : mesh.primitives)
        if (!primitive.vertices.empty() || !primitive.indices.empty())
            return true;
    return false;
}

// What the hierarchy builder needs of a mesh: its primitives' arrays.
std::unique_ptr<scenegraph::RenderMesh> arraysOf(scenegraph::RenderMesh& mesh, bool move)
{
    std::unique_ptr<scenegraph::RenderMesh> arrays(new scenegraph::RenderMesh);
    // Id and revision travel with the arrays so that installBuiltHierarchies() can match the
    // finished hierarchy to the mesh it was made from.
    arrays->id = mesh.id;
    arrays->revision = mesh.revision;
    arrays->primitives.resize(mesh.primitives.size());
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        scenegraph::RenderPrimitive& from = mesh.primitives[p];
        scenegraph::RenderPrimitive& to = arrays->primitives[p];
        to.triangles = from.triangles;
        // Swapping costs no copy but leaves the mesh's own arrays empty, so it is for meshes the
        // renderer has already uploaded; before that the arrays must be copied.
        if (move) {
            to.vertices.swap(from.vertices);
            to.indices.swap(from.indices);
        } else {
            to.vertices = from.vertices;
            to.indices = from.indices;
        }
    }
    return arrays;
}

// Held jointly by the window and, weakly, by its layout's pick callback: a
// layout kept past the window's end then drops its requests.
struct PickQueue {
    // The queue has its own mutex because the layout's callback can reach this object but not the
    // window's state, which may be gone by then.
    std::mutex mutex;
    std::deque<PickRequest> requests;
};

// Strips blanks at both ends and keeps inner ones: " a b \n" gives "a b". Text of blanks alone
// gives an empty string, which the parameter handler refuses as an id or name.
std::string trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Holds the scene lock for a scope.
class SceneLock {
public:
    // The destructor unlocks on every way out of the scope, exceptions included; copying is
    // deleted so that one lock is matched by one unlock.
    explicit SceneLock(scene::SceneManager& scene) : scene(scene) { scene.lockScene(); }
    ~SceneLock() { scene.unlockScene(); }
    SceneLock(const SceneLock&) = delete;
    SceneLock& operator=(const SceneLock&) = delete;

private:
    scene::SceneManager& scene;
};



} // namespace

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
    Eigen::Vector4f background{0.18f, 0.2f, 0.24f, 1.0f};
    bool inited = false;

    // Work handed over by event handlers, from any thread;
    // update() takes it out under the mutex and applies it without it.
    std::mutex queueMutex;
    std::deque<ParameterChange> parameterChanges;
    std::set<std::string> dirtyMeshes;
    std::shared_ptr<PickQueue> pickQueue = std::make_shared<PickQueue>();
    // A flag apart from the string, since the requested SID may itself be empty.
    bool cameraRequested = false;
    std::string requestedCamera;

    // GUI thread only.
    std::string activeCameraSID;
    // Mesh ids taken out of dirtyMeshes, kept here until a scene copy consumes them; without a
    // scene they simply gather.
    std::set<std::string> pendingDirty;
    // Ids the FX manager has accepted. An effect or material it refused is not listed, so the next
    // update copies and offers it again.
    std::set<std::string> knownEffects;
    std::set<std::string> knownMaterials;
    // What the viewing camera was last seeded from.
    bool seeded = false;
    std::string seededSID;
    Eigen::Matrix4f seededWorld = Eigen::Matrix4f::Identity();
    Eigen::Vector3f seededMin{0.0f, 0.0f, 0.0f}, seededMax{0.0f, 0.0f, 0.0f};

    // Filled and answered in the order of the requests; entries survive from one update to the
    // next while hierarchies are missing.
    std::deque<WaitingPick> waitingPicks;

    void seedCamera();
    renderer::FrameView frameView() const;
    WaitingPick takePick(int x, int y) const;
    PickResult answer(const WaitingPick& pick) const;
    void installBuiltHierarchies();
    void buildSmallHierarchies();
    void queueHierarchies(bool copyArrays);
    void releaseArrays();
    void answerWaitingPicks(Window& window);

    // Last, so that its worker is stopped and joined before the rest goes.
    scenegraph::HierarchyBuilder hierarchies;
};

void Window::Impl::installBuiltHierarchies()
{
    scenegraph::RenderSceneData& data = renderScene->getData();
    // The mesh is looked up by id because a copy may have dropped it while the worker was busy; a
    // result without a mesh is discarded, as is one built from revision 3 when the mesh is at 4.
    for (scenegraph::HierarchyBuilder::Built& built : hierarchies.takeBuilt()) {
        auto mesh = data.meshes.find(built.meshID);
        // A mesh copied anew meanwhile waits for the hierarchy of its new arrays.
        if (mesh != data.meshes.end() && mesh->second.revision == built.revision && !mesh->second.bvh)
            mesh->second.bvh = std::move(built.bvh);
    }
}

void Window::Impl::buildSmallHierarchies()
{
    for (auto& entry : renderScene->getData().meshes) {
        scenegraph::RenderMesh& mesh = entry.second;
        // The limit is inclusive: a mesh of 32768 triangles is built here, one of 32769 is left
        // for the worker.
        if (!mesh.bvh && triangleCount(mesh) <= hierarchyAtOnceTriangles)
            mesh.bvh = std::make_shared<scenegraph::MeshBVH>(mesh);
    }
}

// Gives the worker every mesh that still lacks a hierarchy. With copyArrays the mesh keeps its
// arrays for an upload yet to come; without it they are moved out.
void Window::Impl::queueHierarchies(bool copyArrays)
{
    for (auto& entry : renderScene->getData().meshes) {
        scenegraph::RenderMesh& mesh = entry.second;
        // The pending check matters because updates repeat this call while picks wait; each would
        // otherwise queue the same mesh again.
        if (!mesh.bvh && hasArrays(mesh) && !hierarchies.isPending(mesh.id, mesh.revision))
            hierarchies.queue(arraysOf(mesh, !copyArrays));
    }
}

void Window::Impl::releaseArrays()
{
    // Every mesh is uploaded now: the arrays go to the hierarchy builder
    // where a hierarchy is still to be made, else they are freed.
    queueHierarchies(false);
    for (auto& entry : renderScene->getData().meshes)
        for (scenegraph::RenderPrimitive& primitive : entry.second.primitives) {
            // Swapping with an empty vector gives the memory back, where clear() would keep the
            // capacity. A mesh that was already pending loses nothing, as the builder works on its
            // own copy.
            std::vector<float>().swap(primitive.vertices);
            std::vector<std::uint32_t>().swap(primitive.indices);
        }
}

// Turns a window pixel into a world-space ray by unprojecting it through the inverse of the
// current projection and view. Early returns leave the pick invalid, and answer() treats that as a
// miss.
WaitingPick Window::Impl::takePick(int x, int y) const
{
    WaitingPick pick;
    const renderer::FrameView frame = frameView();
    Eigen::Matrix4f inverse;
    bool invertible = false;
    (frame.projection * frame.view).computeInverseWithCheck(inverse, invertible);
    if (!invertible)
        return pick;
    // The half aims at the pixel's centre: in a window 200 wide, x = 0 maps to -0.995 and x = 199
    // to 0.995. The y below needs no flip, since it already counts from the bottom.
    const float nx = 2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(size.x()) - 1.0f;
    const float ny = 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(size.y()) - 1.0f;
    // Depths -1 and 1 are the near and far planes of GL's clip space, so the two points span the
    // pixel's line of sight.
    const Eigen::Vector4f nearPoint = inverse * Eigen::Vector4f(nx, ny, -1.0f, 1.0f);
    const Eigen::Vector4f farPoint = inverse * Eigen::Vector4f(nx, ny, 1.0f, 1.0f);
    // Guards the two divisions by w that follow.
    if (nearPoint.w() == 0.0f || farPoint.w() == 0.0f)
        return pick;
    const Eigen::Vector3f from = nearPoint.head<3>() / nearPoint.w();
    const Eigen::Vector3f to = farPoint.head<3>() / farPoint.w();
    // From the eye for a perspective view; from the near plane otherwise.
    const scenegraph::RenderCamera& camera = renderScene->getData().camera;
    // The test matches the one in frameView(), so the ray agrees with the projection in use.
    pick.origin = camera.valid && camera.orthographic ? from : frame.eye;
    // Left at its full length; the picker normalises it before measuring distances.
    pick.direction = to - pick.origin;
    pick.valid = true;
    return pick;
}

// Runs the search on the data as it is now, with a ray that may come from an earlier update. An
// invalid pick and a miss both return the default result, with hit false.
PickResult Window::Impl::answer(const WaitingPick& pick) const
{
    PickResult result;
    if (!pick.valid)
        return result;
    const scenegraph::ScenePick hit = scenegraph::scenepicker::pick(renderScene->getData(), pick.origin, pick.direction);
    if (!hit.hit)
        return result;
    result.hit = true;
    result.nodeID = hit.nodeID;
    result.instanceIndex = hit.instanceIndex;
    result.primitiveIndex = hit.primitiveIndex;
    result.triangleIndex = hit.faceIndex;
    result.distance = hit.distance;
    return result;
}

void Window::Impl::answerWaitingPicks(Window& window)
{
    if (waitingPicks.empty())
        return;
    // All meshes must be ready, not just those near the ray: the picker skips a mesh without a
    // hierarchy and could report something behind it. The picks stay queued meanwhile.
    if (!scenegraph::scenepicker::isReady(renderScene->getData())) {
        // Before the first render nothing has handed the arrays over yet.
        queueHierarchies(true);
        return;
    }
    std::deque<WaitingPick> picks;
    // Emptied before any event goes out, so that a handler which leads back into this method
    // cannot have the same pick answered twice.
    picks.swap(waitingPicks);
    for (const WaitingPick& pick : picks) {
        const PickResult result = answer(pick);
        if (!result.hit)
            continue;
        std::ostringstream text;
        // The classic locale writes 3.5 with a point and does not group digits; a decimal comma
        // from the global locale would add a field to the list.
        text.imbue(std::locale::classic());
        // A hit could read "n7,0,1,42,3.5,sel". The tag comes last, so commas inside it do not
        // shift the other fields.
        text << result.nodeID << ',' << result.instanceIndex << ',' << result.primitiveIndex << ','
             << result.triangleIndex << ',' << result.distance << ',' << pick.tag;
        window.triggerEvent("ObjectPicked", text.str());
    }
}

// Places the viewing camera from the scene's camera or, without one, so that the whole scene is in
// view. It runs at every update with a scene, and what it was last seeded from is remembered so
// that the user's own orbiting is not undone each time.
void Window::Impl::seedCamera()
{
    const scenegraph::RenderSceneData& data = renderScene->getData();
    const Eigen::Vector3f center = 0.5f * (data.boundsMin + data.boundsMax);
    // Half the diagonal of the bounds; the floor keeps a scene with a single point, or none, from
    // giving a zero distance later.
    const float radius = std::max(0.5f * (data.boundsMax - data.boundsMin).norm(), 1e-3f);
    const scenegraph::RenderCamera& camera = data.camera;
    if (camera.valid) {
        // Exact comparison is intended: any edit of the scene camera's matrix moves the view to it
        // again.
        if (seeded && seededSID == camera.sid && seededWorld == camera.world)
            return;
        const Eigen::Vector3f eye = camera.world.block<3, 1>(0, 3);
        // The camera looks down its local -Z axis with +Y up, as in OpenGL.
        Eigen::Vector3f forward = camera.world.block<3, 3>(0, 0) * Eigen::Vector3f(0.0f, 0.0f, -1.0f);
        Eigen::Vector3f up = camera.world.block<3, 3>(0, 0) * Eigen::Vector3f(0.0f, 1.0f, 0.0f);
        // A matrix scaled to zero would leave no direction to normalise.
        if (!(forward.norm() > 0.0f))
            forward = Eigen::Vector3f(0.0f, 0.0f, -1.0f);
        forward.normalize();
        // Orbit around the point in front of the camera at the scene's depth.
        const float depth = std::max((center - eye).dot(forward), radius);
        // With the eye at z = 10 looking at a centre at 0 and radius 2, the depth is 10 and the
        // target is the centre. If the centre lies behind the camera the product is negative, and
        // the radius keeps the target in front.
        cameraHandler->setView(eye, eye + forward * depth, up);
        seededSID = camera.sid;
        seededWorld = camera.world;
    } else {
        // Small changes are tolerated: with radius 10, a corner must move by more than 0.1 before
        // the view is placed again.
        const bool boundsMoved = (data.boundsMin - seededMin).norm() > 0.01f * radius ||
                                 (data.boundsMax - seededMax).norm() > 0.01f * radius;
        // An empty seededSID tells that the last seeding came from the bounds; after a scene
        // camera goes away it is still set, and the view is placed anew.
        if (seeded && seededSID.empty() && !boundsMoved)
            return;
        // At this distance a sphere of that radius fits a 45 degree field of view, the default in
        // frameView(), with a tenth to spare: about 2.87 times the radius.
        const float distance = radius / std::sin(22.5f * core::utils::kPiFloat / 180.0f) * 1.1f;
        cameraHandler->setView(center + Eigen::Vector3f(0.0f, 0.0f, distance), center, Eigen::Vector3f::UnitY());
        seededSID.clear();
        seededMin = data.boundsMin;
        seededMax = data.boundsMax;
    }
    seeded = true;
}

// Builds view and projection afresh from the camera handler and the scene bounds. Drawing and
// picking both use it, which keeps a pick's ray in line with the picture.
renderer::FrameView Window::Impl::frameView() const
{
    const scenegraph::RenderSceneData& data = renderScene->getData();
    renderer::FrameView frame;
    frame.view = cameraHandler->getViewMatrix();
    frame.eye = cameraHandler->getEye();
    const Eigen::Vector3f center = 0.5f * (data.boundsMin + data.boundsMax);
    const float radius = std::max(0.5f * (data.boundsMax - data.boundsMin).norm(), 1e-3f);
    // Planes around the scene as seen from where the eye is now, so orbiting
    // and zooming never clip it.
    const float distance = (frame.eye - center).norm();
    const float zfar = distance + 2.0f * radius;
    // At distance 10 and radius 1 the planes are 8 and 12. At distance 1 the difference is -1, so
    // the near plane becomes 0.0003 instead; a perspective projection needs it above zero.
    const float znear = std::max(distance - 2.0f * radius, zfar * 1e-4f);
    const float aspect = static_cast<float>(size.x()) / static_cast<float>(std::max(size.y(), 1));
    if (data.camera.valid && data.camera.orthographic) {
        // The visible height follows the distance from eye to target, 4.142 half height at
        // distance 10, because moving the eye alone would not zoom an orthographic view.
        const float half = std::max((cameraHandler->getTarget() - frame.eye).norm() * 0.4142f, 1e-3f);
        frame.projection = renderer::orthographic(half * aspect, half, znear, zfar);
    } else {
        float yfov = data.camera.valid ? data.camera.yfov : 45.0f;
        // The negated test also catches NaN; both limits themselves are refused.
        if (!(yfov > 1.0f && yfov < 170.0f))
            yfov = 45.0f;
        frame.projection = renderer::perspective(yfov, aspect, znear, zfar);
    }
    return frame;
}

Window::Window(boost::shared_ptr<core::event::EventManager> manager, std::string name) : impl(new Impl)
{
    impl->name = std::move(name);
    impl->logicManager->addInputHandler(impl->cameraHandler);
    boost::shared_ptr<Viewport> viewport(new Viewport(impl->renderer));
    // The handlers below keep this raw pointer, so they must be disconnected before impl is
    // destroyed; the destructor does that first.
    Impl* state = impl.get();
    // Tells the view a queued change waits; the manager may outlive us.
    const std::shared_ptr<fx::FXChangeNotifier> changes = impl->fxManager->getChangeNotifier();
    // Every finished hierarchy asks for the update that installs it: a pick
    // taken in while it was being built waits for that update (one repaint
    // per large mesh).
    impl->hierarchies.setBuiltCallback([changes] { changes->notify(); });
    const std::weak_ptr<PickQueue> pickQueue = impl->pickQueue;
    impl->layout.reset(new Layout(viewport, [pickQueue](int x, int y, const std::string& tag) {
        const std::shared_ptr<PickQueue> queue = pickQueue.lock();
        if (!queue)
            return;
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->requests.push_back(PickRequest{x, y, tag});
    }));

    // The handlers only queue; update() applies on the GUI thread.
    registerHandler("ChangeMaterialParameter", [state, changes](core::event::Event event) {
        const std::string& raw = event.getEventData().getData();
        // Just the first two commas split the text, so the value may contain more: "red, Kd,
        // 1,0,0" gives "red", "Kd" and "1,0,0".
        const std::size_t first = raw.find(',');
        const std::size_t second = first == std::string::npos ? std::string::npos : raw.find(',', first + 1);
        if (second == std::string::npos)
            return;
        ParameterChange change{trim(raw.substr(0, first)), trim(raw.substr(first + 1, second - first - 1)),
            trim(raw.substr(second + 1))};
        if (change.materialID.empty() || change.name.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(state->queueMutex);
            state->parameterChanges.push_back(std::move(change));
        }
        // Called after the lock's scope has ended, so a listener that goes straight into update()
        // does not meet a mutex its own thread holds.
        changes->notify();
    });
    registerHandler("ActiveCamera", [state, changes](core::event::Event event) {
        {
            std::lock_guard<std::mutex> lock(state->queueMutex);
            state->cameraRequested = true;
            state->requestedCamera = event.getEventData().getArg(1);
        }
        changes->notify();
    });
    registerHandler("GeometryTopologyUpdate", [state, changes](core::event::Event event) {
        const std::string id = event.getEventData().getArg(1);
        if (id.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(state->queueMutex);
            state->dirtyMeshes.insert(id);
        }
        changes->notify();
    });
    // Connecting comes last, when the handlers and all the state they use are in place.
    setEventManager(std::move(manager));
}

Window::~Window()
{
    // No handler may run on a half-destroyed window, and the FX manager,
    // which may live on, calls back no more.
    setEventManager(boost::shared_ptr<core::event::EventManager>());
    setChangeCallback(std::function<void()>());
    // GL objects go with the context that made them, when it is current
    // (the view makes it so before dropping the window).
    if (QOpenGLContext::currentContext()) {
        // Skipped altogether without a current context, as GL calls need one.
        impl->renderer->release();
        impl->colorTarget->release();
        for (unsigned int i = 0; i < impl->renderScene->getLightManager()->getLightCount(); ++i)
            if (auto map = impl->renderScene->getLightManager()->getLightAt(i)->getShadowMap())
                map->release();
    }
}

// Keeps the window and its FX manager on the same event manager; a null one, as the destructor
// passes, disconnects both.
void Window::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    EventBase::setEventManager(manager);
    impl->fxManager->setEventManager(manager);
}

boost::shared_ptr<logic::LogicManager> Window::getLogicManager() const { return impl->logicManager; }
boost::shared_ptr<logic::CameraInputHandler> Window::getCameraInputHandler() const { return impl->cameraHandler; }
boost::shared_ptr<ILayout> Window::getLayout() const { return impl->layout; }

// A null layout is ignored, so getLayout() keeps returning the previous one.
void Window::setLayout(boost::shared_ptr<ILayout> layout)
{
    if (layout)
        impl->layout = std::move(layout);
}

std::string Window::getName() const { return impl->name; }

// Needs a current GL context. It may be called again: after success it returns at once, and after
// a failure it tries anew, since inited is set only at the end.
bool Window::init()
{
    if (impl->inited)
        return true;
    if (!QOpenGLContext::currentContext()) {
        logEngine("Window ", impl->name, ": init needs a current GL context");
        return false;
    }
    if (!impl->renderer->init())
        return false;
    if (!impl->colorTarget->resize(impl->size.x(), impl->size.y())) {
        logEngine("Window ", impl->name, ": the colour render target could not be made");
        return false;
    }
    impl->inited = true;
    return true;
}

bool Window::isInited() const { return impl->inited; }

void Window::setChangeCallback(std::function<void()> callback)
{
    impl->fxManager->getChangeNotifier()->setListener(std::move(callback));
}

void Window::attach(boost::shared_ptr<scene::SceneManager> scene)
{
    impl->scene = std::move(scene);
    {
        // Changes asked for before belong to the scene before.
        std::lock_guard<std::mutex> lock(impl->queueMutex);
        impl->parameterChanges.clear();
    }
    impl->pipeline->clear();
    impl->fxManager->clear();
    // The known ids must go together with the FX manager's contents; otherwise the next copy would
    // leave out materials the manager no longer has.
    impl->knownMaterials.clear();
    impl->knownEffects.clear();
    impl->seeded = false;
    impl->activeCameraSID.clear();
    scenegraph::RenderSceneData& data = impl->renderScene->getData();
    // Drops the old scene's nodes, meshes and hierarchies at once, so nothing of it is drawn or
    // picked before the next update.
    data = scenegraph::RenderSceneData();
    impl->fxManager->getChangeNotifier()->notify();
}

boost::shared_ptr<scene::SceneManager> Window::getSceneManager() const { return impl->scene; }

// Brings the window's copy up to date; the order of its steps matters. Materials arrive before
// parameter changes are applied, and the camera is seeded before rays are made. Without a scene,
// the changes and picks are still handled.
void Window::update()
{
    std::deque<ParameterChange> changes;
    std::deque<PickRequest> picks;
    {
        std::lock_guard<std::mutex> lock(impl->pickQueue->mutex);
        // Swapping takes the whole queue in constant time, so the threads that add requests are
        // hardly held up.
        picks.swap(impl->pickQueue->requests);
    }
    {
        std::lock_guard<std::mutex> lock(impl->queueMutex);
        changes.swap(impl->parameterChanges);
        impl->pendingDirty.insert(impl->dirtyMeshes.begin(), impl->dirtyMeshes.end());
        impl->dirtyMeshes.clear();
        if (impl->cameraRequested) {
            impl->activeCameraSID = impl->requestedCamera;
            impl->cameraRequested = false;
            // Asking for the camera already active thus resets the view, even after the user has
            // orbited away.
            impl->seeded = false;
        }
    }

    scenegraph::RenderSceneData& data = impl->renderScene->getData();
    if (impl->scene) {
        // The scene lock is held to take what changed, and, when meshes
        // changed, again to copy their arrays into room made without it.
        scenegraph::SceneTake take;
        scenegraph::SceneCopyResult result;
        {
            SceneLock lock(*impl->scene);
            scenegraph::scenecopy::take(*impl->scene, data, impl->activeCameraSID, impl->pendingDirty,
                impl->knownEffects, impl->knownMaterials, take, result);
        }
        // When no mesh changed, the second lock is not taken at all. When some did, the scene may
        // have been edited between the two locks, which fill() takes into account.
        if (!take.meshes.empty()) {
            scenegraph::scenecopy::reserve(take);
            SceneLock lock(*impl->scene);
            scenegraph::scenecopy::fill(take);
        }
        scenegraph::scenecopy::apply(take, data, result);
        // File reading and hierarchy building run without the scene lock.
        for (const auto& effect : result.effects)
            if (impl->fxManager->addEffect(effect))
                impl->knownEffects.insert(effect->getID());
        // Effects went in before this, as a material refers to its effect by id.
        for (const auto& material : result.materials)
            if (impl->fxManager->addMaterial(material))
                impl->knownMaterials.insert(material->getMaterialID());
        // Finished hierarchies are installed first, so the next call does not build the same small
        // mesh again.
        impl->installBuiltHierarchies();
        impl->buildSmallHierarchies();
        impl->seedCamera();
    }

    // Changes are applied in the order they were queued, so the last value for a parameter wins.
    // One that fails is logged and does not stop the rest.
    for (const ParameterChange& change : changes) {
        auto material = impl->fxManager->getFXMaterial(change.materialID);
        auto parameter = material ? material->getParameterByName(change.name) : boost::shared_ptr<fx::FXMaterialParameter>();
        if (!parameter) {
            logEngine("ChangeMaterialParameter: no parameter \"", change.name, "\" in material \"", change.materialID, "\"");
            continue;
        }
        if (!parameter->setParameterValue(change.value)) {
            logEngine("ChangeMaterialParameter: \"", change.value, "\" does not fit parameter \"", change.name, "\"");
            continue;
        }
        // Sent only after the value was accepted; it names the material and the parameter but not
        // the value.
        triggerEvent("MaterialParameterUpdated", change.materialID + "," + change.name);
    }

    // Each pick's ray is the view of this update; the answer waits, in
    // order, until the hierarchies it needs are built.
    for (const PickRequest& request : picks) {
        impl->waitingPicks.push_back(impl->takePick(request.x, request.y));
        impl->waitingPicks.back().tag = request.tag;
    }
    // Called even without new requests, since picks from earlier updates may have become
    // answerable.
    impl->answerWaitingPicks(*this);
}

void Window::render() { render(*impl->colorTarget); }

void Window::render(fx::FXRenderTarget& target)
{
    if (!impl->inited)
        return;
    impl->renderer->render(*impl->renderScene, *impl->fxManager, *impl->pipeline, impl->frameView(), target,
        impl->background);
    // A zero framebuffer id is read as a target that could not be drawn to, so the arrays are kept
    // for a later upload.
    if (target.getFramebufferID())
        impl->releaseArrays();
}

boost::shared_ptr<fx::FXRenderTarget> Window::getColorRenderTarget() const { return impl->colorTarget; }

void Window::resize(const Eigen::Vector2i& size) { resize(size.x(), size.y()); }

// Before init() only the size and the viewport change, and init() makes the colour target from the
// stored size. The minimum of 1 keeps the divisions in takePick() and frameView() defined.
void Window::resize(int width, int height)
{
    impl->size = Eigen::Vector2i(width > 0 ? width : 1, height > 0 ? height : 1);
    if (auto viewport = impl->layout ? impl->layout->getViewport() : boost::shared_ptr<Viewport>())
        viewport->setRectangle(0, 0, impl->size.x(), impl->size.y());
    if (impl->inited)
        impl->colorTarget->resize(impl->size.x(), impl->size.y());
}

Eigen::Vector2i Window::getSize() const { return impl->size; }

boost::shared_ptr<scenegraph::IRenderScene> Window::getRenderScene() const { return impl->renderScene; }
boost::shared_ptr<fx::FXManager> Window::getFXManager() const { return impl->fxManager; }
boost::shared_ptr<fx::FXPipeline> Window::getFXPipeline() const { return impl->pipeline; }

// Answers within the call, unlike the layout's requestPick(). It sees the scene as of the last
// update() and the camera as it is now.
PickResult Window::pick(int x, int y) const
{
    // At once: hierarchies still to be built are built or waited for here.
    impl->installBuiltHierarchies();
    if (!scenegraph::scenepicker::isReady(impl->renderScene->getData())) {
        // Arrays are copied, not moved, because the renderer may still have to upload them.
        impl->queueHierarchies(true);
        // Blocks the caller until the worker is done; the install that follows then finds the
        // missing hierarchies.
        impl->hierarchies.waitUntilIdle();
        impl->installBuiltHierarchies();
    }
    return impl->answer(impl->takePick(x, y));
}

void Window::setBackgroundColor(const Eigen::Vector4f& color) { impl->background = color; }
Eigen::Vector4f Window::getBackgroundColor() const { return impl->background; }

// Reports the camera the last copy really used, which is the scene's first when the requested one
// was not found, and an empty string when there is none.
std::string Window::getActiveCameraSID() const
{
    const scenegraph::RenderCamera& camera = impl->renderScene->getData().camera;
    return camera.valid ? camera.sid : std::string();
}

} // namespace window
} // namespace engine
} // namespace velmaris
