/*
 * Fills and searches one scene's data: null-free lists of shared objects, a tree of nodes, and a
 * registry of generated identifiers. Library setters take a whole list, strip its empty entries
 * and then swap it in; lookups walk a list from the front and give back an empty pointer on a
 * miss. Tree queries share one iterative walk, and the camera and light builders combine both
 * sides: they register an object, find or make a node for it and attach it there. Construction
 * must finish the defaults before the event manager is attached and the thread starts, since both
 * can lead to use of the members.
 */
#include "scene/SceneManager.h"

#include <algorithm>

#include <Eigen/Geometry>
#include <boost/filesystem/path.hpp>

#include "core/logger/BasicDecorator.h"
#include "core/logger/FileWriterFactory.h"
#include "core/system/MillisecClock.h"
#include "scene/CameraInstance.h"
#include "scene/Events.h"
#include "scene/detail/SceneThreadState.h"
#include "scene/Node.h"
#include "scene/animation/Animation.h"
#include "scene/animation/AnimationManager.h"
#include "scene/geometry/Controller.h"
#include "scene/physics/PhysicsMaterial.h"
#include "scene/physics/PhysicsModel.h"
#include "scene/physics/PhysicsScene.h"

namespace velmaris {
namespace scene {

using core::event::Event;
using core::event::EventData;
using core::event::EventType;

namespace {
// addID compares exactly three characters against this, so a prefix of another length needs that
// count changed as well.
const char kGeneratedPrefix[] = "VID";
}

SceneManager::SceneManager(boost::shared_ptr<core::event::EventManager> eventManager)
    : core::event::EventBase(), threadState(new SceneThreadState())
{
    // The event manager is attached once the libraries hold their defaults:
    // a manager with a delivery thread could otherwise run a handler on a
    // half-built scene.
    threadState->clock.reset(new core::system::MillisecClock(true));

    // The logger gets its writer before the first library call below, because addImageUnlocked,
    // addLight's callers and addCameraInstance report through it.
    boost::shared_ptr<core::logger::FileWriter> writer =
        core::logger::FileWriterFactory::getInstance()->getFileWriter("SceneManager.log");
    writer->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(writer);

    layerManager.reset(new LayerManager());
    idCounter = 0;
    registerEventHandlers();
    geometryManager.reset(new GeometryManager());
    meterUnit = 1.0f;
    upAxis = Y_UP;
    sceneName = "DefaultScene";
    sceneID = "defaultSceneID";
    // Pushed before the default material, which refers to this effect by the id "defaultEffect";
    // removeEffect relies on the same id link between the two libraries.
    effects.push_back(boost::shared_ptr<Effect>(new Effect("defaultEffect", "default.cgfx", "")));
    addMaterial(boost::shared_ptr<Material>(new Material("defaultMaterial", "defaultEffect")));
    core::event::EventBase::setEventManager(eventManager);
    // The default material's announcement, which addMaterial could not raise yet.
    triggerEvent(Event(EventType(events::kSceneUpdate), EventData(events::kMaterialList), ""));

    // The starting time is stored before the thread exists, so this write needs no lock.
    threadState->lastTime = threadState->clock->getTime();
    // Started last, when every member set above has its value; the new thread runs a member
    // function on this object.
    sceneThread = boost::thread(&SceneManager::threadMain, this);

    boost::unique_lock<boost::mutex> lock(threadState->startMutex);
    // The flag is tested before the first wait, so a thread that is already running is not waited
    // for, and tested again after each wake-up because a condition variable may wake without a
    // signal.
    while (!threadState->threadRunning)
        threadState->startCondition.wait(lock);
}

// ---------------------------------------------------------------- identifiers

std::string SceneManager::generateID()
{
    std::lock_guard<std::mutex> lock(idMutex);
    // Skips recorded numbers rather than failing. With "VID0" and "VID1" recorded and the counter
    // at 0, the loop passes both, returns "VID2" and leaves the counter at 3. The result is not
    // put into usedIDs; the advanced counter is what keeps the next call from returning it again.
    for (;;) {
        std::string id = kGeneratedPrefix + std::to_string(idCounter++);
        if (usedIDs.find(id) == usedIDs.end())
            return id;
    }
}

void SceneManager::addID(const std::string& id)
{
    // Only identifiers with the generated prefix can collide with generateID, so others need no
    // entry. A text shorter than three characters, even an empty one, compares unequal and is
    // ignored without an exception.
    if (id.compare(0, 3, kGeneratedPrefix) != 0)
        return;
    // Taken after the prefix test, so ordinary identifiers never touch the lock.
    std::lock_guard<std::mutex> lock(idMutex);
    usedIDs.insert(id);
}

// ---------------------------------------------------------------- libraries

void SceneManager::addEffect(boost::shared_ptr<Effect> effect)
{
    // Empty pointers are refused here and in the other add methods because findFirst and the text
    // dumps dereference entries without a test. Repeated ids are not refused: both entries stay
    // and a lookup by id returns the earlier one.
    if (effect)
        effects.push_back(std::move(effect));
}

void SceneManager::addEvaluator(boost::shared_ptr<Evaluator> evaluator)
{
    if (evaluator)
        evaluators.push_back(std::move(evaluator));
}

void SceneManager::addController(boost::shared_ptr<Controller> controller)
{
    if (controller)
        controllers.push_back(std::move(controller));
}

void SceneManager::addAnimation(boost::shared_ptr<Animation> animation)
{
    if (animation)
        animations.push_back(std::move(animation));
}

void SceneManager::addMaterial(boost::shared_ptr<Material> material)
{
    if (!material)
        return;
    // The entry is in the list before the event goes out, so a handler that reads the material
    // list already finds it.
    materials.push_back(std::move(material));
    triggerEvent(Event(EventType(events::kSceneUpdate), EventData(events::kMaterialList), ""));
}

void SceneManager::addImage(boost::shared_ptr<Image> image)
{
    addImageUnlocked(std::move(image), true);
}

bool SceneManager::addImageUnlocked(boost::shared_ptr<Image> image, bool raiseEvent)
{
    if (!image)
        return false;
    // A taken id has two outcomes. With the same file name the incoming image counts as a repeat
    // and is dropped; with another file name it is kept under a fresh id. For example, "wood" for
    // a.png followed by "wood" for b.png leaves two images, the second with a "VID" id.
    boost::shared_ptr<Image> existing = getImageByID(image->getID());
    if (existing) {
        if (existing->getFilename() == image->getFilename()) {
            logger << "[WARN] adding same image to library with repeated ID. Discarding.";
            return false;
        }
        // This changes the caller's object too, since the pointer is shared: whoever refers to the
        // image by its old id must read the id again after adding it.
        image->setID(generateID());
    }
    images.push_back(std::move(image));
    if (raiseEvent)
        triggerEvent(Event(EventType(events::kSceneUpdate), EventData(""), ""));
    return true;
}

template <typename T>
static void dropEmpty(std::vector<boost::shared_ptr<T>>& library)
{
    // std::remove shifts the filled entries forward in their order and erase cuts off the rest, so
    // A, empty, B becomes A, B. Order matters because lookups return the first match and the
    // getters by index count positions.
    library.erase(std::remove(library.begin(), library.end(), boost::shared_ptr<T>()), library.end());
}

void SceneManager::setEffectLibrary(std::vector<boost::shared_ptr<Effect>> library)
{
    // Cleaning comes before the swap so that the loop below, which calls getID on each entry,
    // never meets an empty pointer. The other library setters follow the same steps.
    dropEmpty(library);
    effects = std::move(library);
    // Records the ids that arrive with the list, so generateID will not hand out one of them
    // later.
    for (const boost::shared_ptr<Effect>& effect : effects)
        addID(effect->getID());
}

void SceneManager::setImageLibrary(std::vector<boost::shared_ptr<Image>> library)
{
    dropEmpty(library);
    images = std::move(library);
    for (const boost::shared_ptr<Image>& image : images)
        addID(image->getID());
}

void SceneManager::setMaterialList(std::vector<boost::shared_ptr<Material>> library)
{
    dropEmpty(library);
    materials = std::move(library);
    for (const boost::shared_ptr<Material>& material : materials)
        addID(material->getMaterialID());
    // One event for the whole list, where addMaterial raises one per material.
    triggerEvent(Event(EventType(events::kSceneUpdate), EventData(events::kMaterialList), ""));
}

void SceneManager::setPhysicsSceneLibrary(std::vector<boost::shared_ptr<PhysicsScene>> library)
{
    dropEmpty(library);
    physicsScenes = std::move(library);
}

void SceneManager::setInstancedPhysicsScenes(std::vector<boost::shared_ptr<PhysicsScene>> scenes)
{
    dropEmpty(scenes);
    instancedPhysicsScenes = std::move(scenes);
}

void SceneManager::removeEffect(boost::shared_ptr<Effect> effect)
{
    if (!effect)
        return;
    // Materials are matched by this id but the effect itself by pointer. Another effect object
    // with an equal id therefore stays in the library, while the materials naming that id are all
    // removed, even when the given effect was not in the library.
    const std::string id = effect->getID();
    materials.erase(std::remove_if(materials.begin(), materials.end(),
                                   [&](const boost::shared_ptr<Material>& m) { return m->getEffectID() == id; }),
                    materials.end());
    auto it = std::find(effects.begin(), effects.end(), effect);
    if (it != effects.end())
        effects.erase(it);
}

void SceneManager::removeEvaluator(boost::shared_ptr<Evaluator> evaluator)
{
    if (!evaluator)
        return;
    auto it = std::find(evaluators.begin(), evaluators.end(), evaluator);
    if (it != evaluators.end())
        evaluators.erase(it);
}

void SceneManager::removeAnimation(unsigned int index)
{
    // An index past the end is ignored. Removing an entry moves the later ones down by one, so a
    // caller deleting several by index should go from the highest to the lowest.
    if (index < animations.size())
        animations.erase(animations.begin() + index);
}

void SceneManager::removeAllAnimations()
{
    animations.clear();
}

template <typename T>
static boost::shared_ptr<T> entryAt(const std::vector<boost::shared_ptr<T>>& library, unsigned int index)
{
    // The unsigned index needs only the upper test: with two entries, index 2 gives an empty
    // pointer instead of reading past the end.
    return index < library.size() ? library[index] : boost::shared_ptr<T>();
}

boost::shared_ptr<Camera> SceneManager::getCameraAt(unsigned int index) const
{
    return entryAt(cameras, index);
}

boost::shared_ptr<CameraInstance> SceneManager::getCameraInstanceAt(unsigned int index) const
{
    return entryAt(cameraInstances, index);
}

boost::shared_ptr<Evaluator> SceneManager::getEvaluatorAt(unsigned int index) const
{
    return entryAt(evaluators, index);
}

boost::shared_ptr<Image> SceneManager::getImageAt(unsigned int index) const
{
    return entryAt(images, index);
}

// ---------------------------------------------------------------- lookups

template <typename T, typename Key>
static boost::shared_ptr<T> findFirst(const std::vector<boost::shared_ptr<T>>& library, Key key,
                                      const std::string& value)
{
    // A linear scan that takes the field to compare from key, so one loop serves ids, sids and
    // file names. It dereferences each entry and so depends on the libraries holding no empty
    // pointers.
    for (const boost::shared_ptr<T>& entry : library)
        if (key(*entry) == value)
            return entry;
    return boost::shared_ptr<T>();
}

boost::shared_ptr<Effect> SceneManager::getEffectByID(const std::string& id) const
{
    return findFirst(effects, [](const Effect& e) { return e.getID(); }, id);
}

boost::shared_ptr<Effect> SceneManager::getEffectByFilename(const std::string& filename) const
{
    return findFirst(effects, [](const Effect& e) { return e.getFilename(); }, filename);
}

boost::shared_ptr<Image> SceneManager::getImageByID(const std::string& id) const
{
    return findFirst(images, [](const Image& i) { return i.getID(); }, id);
}

boost::shared_ptr<Image> SceneManager::getImageByFilename(const std::string& filename) const
{
    // For "textures/wood.png" the first search looks for "wood.png" and the second for the full
    // text. The whole library is searched for the short name first, so an image stored as
    // "wood.png" wins even over an earlier one stored with the full path.
    const std::string last = filename.empty() ? std::string() : boost::filesystem::path(filename).filename().string();
    auto byFile = [](const Image& i) { return i.getFilename(); };
    boost::shared_ptr<Image> found = findFirst(images, byFile, last);
    return found ? found : findFirst(images, byFile, filename);
}

boost::shared_ptr<Material> SceneManager::getMaterialWithID(const std::string& id) const
{
    return findFirst(materials, [](const Material& m) { return m.getMaterialID(); }, id);
}

// ---------------------------------------------------------------- settings

void SceneManager::setSceneID(const std::string& id)
{
    sceneID = id;
    addID(id);
}

void SceneManager::setMeterUnit(float unit)
{
    // Zero is accepted. A NaN fails the comparison and leaves the old unit in place.
    if (unit >= 0.0f)
        meterUnit = unit;
}

void SceneManager::setGeometryManager(boost::shared_ptr<GeometryManager> manager)
{
    if (!manager)
        return;
    geometryManager = std::move(manager);
    // The replacement registry takes over the scene's current event manager, and its ids are then
    // recorded so that generated ones do not repeat them.
    geometryManager->setEventManager(getEventManager());
    for (const std::string& id : geometryManager->getIDs())
        addID(id);
}

void SceneManager::setSurrounding(boost::shared_ptr<Image> image)
{
    if (!image) {
        surrounding.reset();
    } else {
        // Membership is judged by pointer, not by id. The image is passed on as a copy of the
        // pointer because it is still needed for the assignment below; adding it may change its
        // id, as addImageUnlocked describes.
        if (std::find(images.begin(), images.end(), image) == images.end())
            addImage(image);
        surrounding = image;
    }
    // Raised when the surrounding is cleared as well as when it is set.
    core::event::EventBase::triggerEvent(events::kSceneSurroundingUpdate, "");
}

// ---------------------------------------------------------------- text dumps

std::string SceneManager::effectLibraryToString() const
{
    std::string text = "EffectLibrary: (effectID, filename)\n";
    for (const boost::shared_ptr<Effect>& effect : effects)
        text += effect->getID() + ", " + effect->getFilename() + "\n";
    return text;
}

std::string SceneManager::materialLibraryToString() const
{
    std::string text;
    for (const boost::shared_ptr<Material>& material : materials)
        text += material->toString() + "\n";
    return text;
}

// ---------------------------------------------------------------- node tree
// (defined with Node)

boost::shared_ptr<Node> SceneManager::getRoot()
{
    // shared_from_this needs a scene already owned by a shared_ptr, so the root cannot be made in
    // the constructor and is created on demand instead.
    if (!root)
        root.reset(new Node(shared_from_this()));
    return root;
}

void SceneManager::setRoot(boost::shared_ptr<Node> node)
{
    // An empty pointer leaves the current root in place, so this cannot be used to clear the tree.
    if (node)
        root = std::move(node);
}

// Pre-order walk from the root (a node before its children, children in
// their order) until visit returns true; no recursion, so a deep tree cannot
// exhaust the stack.
template <typename Visit>
static void walkPreOrder(const boost::shared_ptr<Node>& root, Visit visit)
{
    if (!root)
        return;
    std::vector<boost::shared_ptr<Node>> stack(1, root);
    while (!stack.empty()) {
        // The node is moved out before the pop, which keeps it alive through the visit and the
        // reading of its children.
        boost::shared_ptr<Node> node = std::move(stack.back());
        stack.pop_back();
        if (visit(node))
            return;
        // Children are pushed last to first so that the first one is on top and visited next: for
        // children A, B, C the stack receives C, B, A. Testing before the decrement keeps the
        // unsigned index from wrapping when there are no children.
        for (unsigned int i = node->getChildCount(); i-- > 0;)
            stack.push_back(node->getChildNode(i));
    }
}

boost::shared_ptr<Node> SceneManager::getNodeByID(const std::string& id)
{
    boost::shared_ptr<Node> found;
    // Returning true ends the walk, so with repeated ids the first node in pre-order wins. A scene
    // without a root yields an empty pointer.
    walkPreOrder(root, [&](const boost::shared_ptr<Node>& node) {
        if (node->getID() != id)
            return false;
        found = node;
        return true;
    });
    return found;
}

boost::shared_ptr<Node> SceneManager::getNodeByName(const std::string& name)
{
    boost::shared_ptr<Node> found;
    walkPreOrder(root, [&](const boost::shared_ptr<Node>& node) {
        if (node->getName() != name)
            return false;
        found = node;
        return true;
    });
    return found;
}

std::vector<boost::shared_ptr<Node>> SceneManager::getNodeArray()
{
    std::vector<boost::shared_ptr<Node>> nodes;
    walkPreOrder(root, [&](const boost::shared_ptr<Node>& node) {
        // The visitor never returns true, so the walk covers the whole tree.
        nodes.push_back(node);
        return false;
    });
    return nodes;
}

void SceneManager::removeNode(boost::shared_ptr<Node> node)
{
    if (!node)
        return;
    // A node without a parent, such as the root, has nothing to be removed from and stays as it
    // is.
    if (boost::shared_ptr<Node> parent = node->getParent())
        parent->removeChild(node);
}

void SceneManager::removeNodeByID(const std::string& id)
{
    removeNode(getNodeByName(id));
}


// ---------------------------------------------------------------- cameras and lights
// (defined with Camera and Light)

void SceneManager::addCameraInstance(boost::shared_ptr<CameraInstance> instance)
{
    if (!instance)
        return;
    cameraInstances.push_back(instance);
    logger << ("Added Camera Instance" + instance->getSID());
}

bool SceneManager::addLight(boost::shared_ptr<Light> light)
{
    // Light ids are kept unique here, unlike camera ids: a repeat is rejected and the caller
    // learns it from the result.
    if (!light || getLightByID(light->getID()))
        return false;
    lights.push_back(light);
    addID(light->getID());
    return true;
}

void SceneManager::setCameraLibrary(std::vector<boost::shared_ptr<Camera>> library)
{
    dropEmpty(library);
    cameras = std::move(library);
    for (const boost::shared_ptr<Camera>& camera : cameras)
        addID(camera->getID());
}

void SceneManager::setLightLibrary(std::vector<boost::shared_ptr<Light>> library)
{
    dropEmpty(library);
    lights = std::move(library);
    for (const boost::shared_ptr<Light>& light : lights)
        addID(light->getID());
}

boost::shared_ptr<Camera> SceneManager::getCameraByID(const std::string& id) const
{
    return findFirst(cameras, [](const Camera& c) { return c.getID(); }, id);
}

boost::shared_ptr<CameraInstance> SceneManager::getCameraInstanceBySID(const std::string& sid) const
{
    return findFirst(cameraInstances, [](const CameraInstance& c) { return c.getSID(); }, sid);
}

boost::shared_ptr<Light> SceneManager::getLightByID(const std::string& id) const
{
    return findFirst(lights, [](const Light& l) { return l.getID(); }, id);
}

// Hangs a new node under the node of parentID, or under the root.
static void addUnderParent(SceneManager& scene, const boost::shared_ptr<Node>& node, const std::string& parentID)
{
    // In a scene that has no root yet the lookup finds nothing, and getRoot then creates the root
    // to hold the node.
    boost::shared_ptr<Node> parent = scene.getNodeByID(parentID);
    (parent ? parent : scene.getRoot())->addNode(node);
}

std::string SceneManager::createNewCamera(Camera::Type type, const std::string& nodeID, const std::string& parentID)
{
    const std::string cameraID = generateID();
    // Throws when the scene is not owned by a shared_ptr; done before the camera is stored, so the
    // library is unchanged in that case.
    boost::shared_ptr<SceneManager> self = shared_from_this();
    boost::shared_ptr<Camera> camera(new Camera(self, type, cameraID, "VMCamera"));
    cameras.push_back(camera);

    boost::shared_ptr<Node> node = getNodeByID(nodeID);
    if (!node) {
        node.reset(new Node(self));
        // Only a new node is given an id: the requested one, or a generated one when none was
        // requested.
        node->setID(nodeID.empty() ? generateID() : nodeID);
        addUnderParent(*this, node, parentID);
    }

    // Cameras look down -z with y up; turn the node to the scene's up axis.
    const float halfPi = 1.57079632679489661923f;
    // The turn is applied to a node that already existed too. For x up, -90 degrees about z takes
    // the camera's up (0,1,0) to (1,0,0) and keeps the view along -z. For z up, +90 degrees about
    // x takes up to (0,0,1) and the view from -z to +y. For y up, or an axis value outside the
    // enum, the node is not turned.
    if (upAxis == X_UP)
        node->rotate(Eigen::AngleAxisf(-halfPi, Eigen::Vector3f(0.0f, 0.0f, 1.0f)).toRotationMatrix());
    else if (upAxis == Z_UP)
        node->rotate(Eigen::AngleAxisf(halfPi, Eigen::Vector3f(1.0f, 0.0f, 0.0f)).toRotationMatrix());

    boost::shared_ptr<CameraInstance> instance(new CameraInstance(node, camera, generateID()));
    addCameraInstance(instance);
    node->addInstanceCamera(camera);
    // Raised last, so a handler can look the instance up by the sid it receives and find it
    // registered.
    triggerEvent(Event(EventType(events::kSceneNewCamera), EventData(instance->getSID()), ""));
    return cameraID;
}

void SceneManager::createNewLight(Light::LightType type, const std::string& lightID, const std::string& nodeID,
                                  const std::string& parentID)
{
    boost::shared_ptr<SceneManager> self = shared_from_this();
    boost::shared_ptr<Light> light(new Light(self, type, lightID, ""));
    // The light id is the gate: addLight runs before any node is made or renamed, so a taken id
    // discards the new light and leaves the tree alone.
    if (!addLight(light)) {
        logger << ("[WARN] Could not add new light " + lightID);
        return;
    }
    boost::shared_ptr<Node> node = getNodeByID(nodeID);
    if (!node) {
        // nodeID only serves the lookup: a new node keeps its own id.
        node.reset(new Node(self));
        addUnderParent(*this, node, parentID);
    }
    node->addInstanceLight(light);
    // An existing node is renamed as well, so its earlier name no longer finds it through
    // getNodeByName.
    node->setName(lightID);
}

// Takes a weak pointer so that an object raising events need not keep its scene alive. The locked
// pointer holds the scene for the length of the call; if the last other owner lets go meanwhile,
// the scene is destroyed when this function returns, on the calling thread.
void events::raise(const boost::weak_ptr<SceneManager>& scene, const char* type, const std::string& data)
{
    boost::shared_ptr<SceneManager> alive = scene.lock();
    if (!alive)
        return;
    alive->triggerEvent(type, data);
}


// ---------------------------------------------------------------- controllers
// (defined with Controller)

boost::shared_ptr<Controller> SceneManager::getControllerById(const std::string& id) const
{
    for (const boost::shared_ptr<Controller>& controller : controllers) {
        if (controller && controller->getID() == id)
            return controller;
    }
    return boost::shared_ptr<Controller>();
}

void SceneManager::setControllersLibrary(std::vector<boost::shared_ptr<Controller>> library)
{
    // Empty entries are dropped: every lookup and walk dereferences entries.
    controllers.clear();
    for (boost::shared_ptr<Controller>& controller : library) {
        if (controller)
            controllers.push_back(std::move(controller));
    }
    for (const boost::shared_ptr<Controller>& controller : controllers)
        addID(controller->getID());
}


// ---------------------------------------------------------------- animations
// (defined with AnimationManager)

void SceneManager::setAnimationsLibrary(std::vector<boost::shared_ptr<Animation>> library)
{
    dropEmpty(library);
    animations = std::move(library);
    for (const boost::shared_ptr<Animation>& animation : animations)
        addID(animation->getID());
    // The new player replaces the earlier one on the scene thread too: two
    // players would write the same nodes on every pass.
    const boost::shared_ptr<AnimationManager> previous = animationManager;
    // The local pointer keeps the old player alive past this reset, which is needed because
    // removeSceneController finds its entry by object identity. Removing it before the new one is
    // added means the two are never registered together.
    animationManager.reset(new AnimationManager());
    if (previous)
        removeSceneController(previous);
    addSceneController(animationManager);
}


// ---------------------------------------------------------------- physics

void SceneManager::setPhysicsMaterialLibrary(std::vector<boost::shared_ptr<PhysicsMaterial>> library)
{
    dropEmpty(library);
    physicsMaterials = std::move(library);
    for (const boost::shared_ptr<PhysicsMaterial>& material : physicsMaterials)
        addID(material->getID());
}

void SceneManager::setPhysicsModelLibrary(std::vector<boost::shared_ptr<PhysicsModel>> library)
{
    dropEmpty(library);
    physicsModels = std::move(library);
    for (const boost::shared_ptr<PhysicsModel>& model : physicsModels)
        addID(model->getID());
}

boost::shared_ptr<PhysicsMaterial> SceneManager::getPhysicsMaterialById(const std::string& id) const
{
    return findFirst(physicsMaterials, [](const PhysicsMaterial& m) { return m.getID(); }, id);
}

boost::shared_ptr<PhysicsModel> SceneManager::getPhysicsModelById(const std::string& id) const
{
    return findFirst(physicsModels, [](const PhysicsModel& m) { return m.getID(); }, id);
}

boost::shared_ptr<PhysicsScene> SceneManager::getPhysicsSceneById(const std::string& id) const
{
    return findFirst(physicsScenes, [](const PhysicsScene& s) { return s.getID(); }, id);
}


// ---------------------------------------------------------------- joint order
// (defined with the skeleton export)

void SceneManager::transverseSceneForJoints(boost::shared_ptr<Node> node, std::vector<boost::shared_ptr<Node>>& joints,
                                            std::vector<int>& parents)
{
    // Pre-order puts a joint's parent into joints before the joint itself, so the search below can
    // find it. For joint A with children joint B and plain node N, where N holds joint C, the
    // result is A, B, C with parents -1, 0, -1: C's direct parent is not a joint, and A is not
    // looked for further up.
    walkPreOrder(node, [&](const boost::shared_ptr<Node>& visited) {
        if (visited->getType() != "JOINT")
            return false;
        int parentIndex = -1;
        boost::shared_ptr<Node> parent = visited->getParent();
        if (parent && parent->getType() == "JOINT") {
            // The search covers entries the caller had already put in joints, so indices refer to
            // the whole vector. A joint parent above the starting node is not visited by this walk
            // and gives -1 unless it was already there.
            auto found = std::find(joints.begin(), joints.end(), parent);
            if (found != joints.end())
                parentIndex = static_cast<int>(found - joints.begin());
        }
        // Both vectors grow together, one entry each per joint, so that position i in parents
        // describes position i in joints; this needs them to have equal length on entry.
        joints.push_back(visited);
        parents.push_back(parentIndex);
        return false;
    });
}

} // namespace scene
} // namespace velmaris
