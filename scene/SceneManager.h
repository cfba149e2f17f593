#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "core/event/EventBase.h"
#include "core/logger/Logger.h"
#include "core/system/IClock.h"
#include "scene/Camera.h"
#include "scene/material/Effect.h"
#include "scene/material/Evaluator.h"
#include "scene/Export.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/ISceneController.h"
#include "scene/material/Image.h"
#include "scene/LayerManager.h"
#include "scene/Light.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace scene {

class Node;
class Camera;
class CameraInstance;
class Light;
class Controller;
class Animation;
class AnimationManager;
class PhysicsScene;
class PhysicsMaterial;
class PhysicsModel;
struct SceneThreadState;

// 0 = x up, 1 = y up, 2 = z up; other values are stored as given.
enum UpAxis : int { X_UP = 0, Y_UP = 1, Z_UP = 2 };

// The hub of one scene: the node tree, the libraries, the identifiers, and
// the scene thread that ticks the scene controllers about every 10 ms.
//
// Always held by boost::shared_ptr. Library operations take no lock of their
// own: a thread other than the scene thread that changes the scene while
// controllers may run holds lockScene()/unlockScene() around the change.
class VELMARIS_SCENE_API SceneManager : public boost::enable_shared_from_this<SceneManager>,
                                        public core::event::EventBase {
public:
    // Builds the defaults, starts the scene thread and returns once it runs.
    explicit SceneManager(
        boost::shared_ptr<core::event::EventManager> eventManager = boost::shared_ptr<core::event::EventManager>());
    ~SceneManager() override;

    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // ---- Scene thread, controllers and the scene lock
    // Ends the scene thread and detaches the event manager; the scene stays
    // usable as data. Safe to call twice and from several threads.
    void stop();
    void lockScene();
    void unlockScene();
    // Changing controllers run first (the one added last first), read-only
    // ones after, in the order added. Attached before the thread updates it.
    // Both take the controller lock, which the scene thread takes before the
    // scene lock: never call them while holding lockScene().
    void addSceneController(boost::shared_ptr<ISceneController> controller);
    // Removes the first entry that is the same object.
    void removeSceneController(boost::shared_ptr<ISceneController> controller);
    // Also hands the manager to the geometry registry. Waits for handlers
    // still running on the previous manager's delivery thread, which take the
    // scene lock: call it outside lockScene(), as stop().
    void setEventManager(boost::shared_ptr<core::event::EventManager> manager) override;

    // ---- Identifiers (both safe from any thread, with or without the scene lock)
    // "VID" followed by the next counter value not recorded with addID.
    std::string generateID();
    // Records identifiers that start with "VID"; others are ignored.
    void addID(const std::string& id);

    // ---- Libraries
    void addEffect(boost::shared_ptr<Effect> effect);
    void addEvaluator(boost::shared_ptr<Evaluator> evaluator);
    void addController(boost::shared_ptr<Controller> controller);
    void addAnimation(boost::shared_ptr<Animation> animation);
    void addCameraInstance(boost::shared_ptr<CameraInstance> instance);
    void addMaterial(boost::shared_ptr<Material> material);
    void addImage(boost::shared_ptr<Image> image);
    bool addLight(boost::shared_ptr<Light> light);

    void setEffectLibrary(std::vector<boost::shared_ptr<Effect>> library);
    void setImageLibrary(std::vector<boost::shared_ptr<Image>> library);
    void setCameraLibrary(std::vector<boost::shared_ptr<Camera>> library);
    void setLightLibrary(std::vector<boost::shared_ptr<Light>> library);
    void setControllersLibrary(std::vector<boost::shared_ptr<Controller>> library);
    void setPhysicsMaterialLibrary(std::vector<boost::shared_ptr<PhysicsMaterial>> library);
    void setPhysicsModelLibrary(std::vector<boost::shared_ptr<PhysicsModel>> library);
    void setMaterialList(std::vector<boost::shared_ptr<Material>> library);
    void setPhysicsSceneLibrary(std::vector<boost::shared_ptr<PhysicsScene>> library);
    void setInstancedPhysicsScenes(std::vector<boost::shared_ptr<PhysicsScene>> scenes);
    // Replaces the clips and makes a new player for them, in place of the
    // earlier one. Registers the player with addSceneController, so call it
    // outside lockScene().
    void setAnimationsLibrary(std::vector<boost::shared_ptr<Animation>> library);

    // Also removes every material that applies the effect.
    void removeEffect(boost::shared_ptr<Effect> effect);
    void removeEvaluator(boost::shared_ptr<Evaluator> evaluator);
    void removeAnimation(unsigned int index);
    void removeAllAnimations();

    std::vector<boost::shared_ptr<Effect>> getEffectLibrary() const { return effects; }
    std::vector<boost::shared_ptr<Image>> getImageLibrary() const { return images; }
    std::vector<boost::shared_ptr<Material>> getMaterialList() const { return materials; }
    std::vector<boost::shared_ptr<Animation>> getAnimationsLibrary() const { return animations; }
    const std::vector<boost::shared_ptr<Light>>& getLightLibrary() const { return lights; }
    const std::vector<boost::shared_ptr<Controller>>& getControllersLibrary() const { return controllers; }
    const std::vector<boost::shared_ptr<PhysicsMaterial>>& getPhysicsMaterialLibrary() const
    {
        return physicsMaterials;
    }
    const std::vector<boost::shared_ptr<PhysicsModel>>& getPhysicsModelLibrary() const { return physicsModels; }
    const std::vector<boost::shared_ptr<PhysicsScene>>& getPhysicsSceneLibrary() const { return physicsScenes; }
    const std::vector<boost::shared_ptr<PhysicsScene>>& getInstancedPhysicsScenes() const
    {
        return instancedPhysicsScenes;
    }

    unsigned int getCameraCount() const { return static_cast<unsigned int>(cameras.size()); }
    boost::shared_ptr<Camera> getCameraAt(unsigned int index) const;
    unsigned int getCameraInstanceCount() const { return static_cast<unsigned int>(cameraInstances.size()); }
    boost::shared_ptr<CameraInstance> getCameraInstanceAt(unsigned int index) const;
    unsigned int getEvaluatorsCount() const { return static_cast<unsigned int>(evaluators.size()); }
    boost::shared_ptr<Evaluator> getEvaluatorAt(unsigned int index) const;
    unsigned int getImageCount() const { return static_cast<unsigned int>(images.size()); }
    boost::shared_ptr<Image> getImageAt(unsigned int index) const;

    boost::shared_ptr<GeometryManager> getGeometryManager() const { return geometryManager; }
    boost::shared_ptr<LayerManager> getLayerManager() const { return layerManager; }
    boost::shared_ptr<AnimationManager> getAnimationManager() const { return animationManager; }
    boost::shared_ptr<core::system::IClock> getClock() const;
    boost::shared_ptr<Image> getSurrounding() const { return surrounding; }
    std::string getSceneName() const { return sceneName; }
    std::string getSceneID() const { return sceneID; }
    float getMeterUnit() const { return meterUnit; }
    UpAxis getUpAxis() const { return upAxis; }

    // ---- Lookups: the first match in library order, or an empty pointer
    boost::shared_ptr<Effect> getEffectByID(const std::string& id) const;
    boost::shared_ptr<Effect> getEffectByFilename(const std::string& filename) const;
    boost::shared_ptr<Image> getImageByID(const std::string& id) const;
    // Matches the last path component first, then the whole argument.
    boost::shared_ptr<Image> getImageByFilename(const std::string& filename) const;
    boost::shared_ptr<Material> getMaterialWithID(const std::string& id) const;
    boost::shared_ptr<Camera> getCameraByID(const std::string& id) const;
    boost::shared_ptr<CameraInstance> getCameraInstanceBySID(const std::string& sid) const;
    boost::shared_ptr<Light> getLightByID(const std::string& id) const;
    boost::shared_ptr<Controller> getControllerById(const std::string& id) const;
    boost::shared_ptr<PhysicsMaterial> getPhysicsMaterialById(const std::string& id) const;
    boost::shared_ptr<PhysicsModel> getPhysicsModelById(const std::string& id) const;
    boost::shared_ptr<PhysicsScene> getPhysicsSceneById(const std::string& id) const;

    // ---- Node tree
    // Creates the root on first use.
    boost::shared_ptr<Node> getRoot();
    void setRoot(boost::shared_ptr<Node> node);
    // Pre-order search from the root; never creates the root.
    boost::shared_ptr<Node> getNodeByID(const std::string& id);
    boost::shared_ptr<Node> getNodeByName(const std::string& name);
    std::vector<boost::shared_ptr<Node>> getNodeArray();
    void removeNode(boost::shared_ptr<Node> node);
    // Looks the node up by name, not by id.
    void removeNodeByID(const std::string& id);

    // ---- Cameras and lights
    // A camera named "VMCamera" with a generated id, placed on the node of
    // that id (made under the parent of that id, or the root, when missing)
    // and turned by the up axis; raises "SceneNewCamera" with the instance's
    // sid. Returns the camera id.
    std::string createNewCamera(Camera::Type type, const std::string& nodeID, const std::string& parentID);
    // A light of that id placed on the node of that id (made under the parent
    // of that id, or the root, when missing), which takes the light id as its
    // name. Nothing changes when the light id is taken.
    void createNewLight(Light::LightType type, const std::string& lightID, const std::string& nodeID,
                        const std::string& parentID);

    // ---- Settings
    void setSceneName(const std::string& name) { sceneName = name; }
    void setSceneID(const std::string& id);
    // Values below 0 are ignored.
    void setMeterUnit(float unit);
    void setUpAxis(UpAxis axis) { upAxis = axis; }
    void setClock(boost::shared_ptr<core::system::IClock> newClock);
    void setGeometryManager(boost::shared_ptr<GeometryManager> manager);
    void setSurrounding(boost::shared_ptr<Image> image);

    // ---- Text dumps
    std::string effectLibraryToString() const;
    std::string materialLibraryToString() const;

    // ---- Scene merge, morph and joint replacement
    // Host operations on whole scenes. They take no lock: a host whose scene
    // thread runs controllers holds lockScene()/unlockScene() around them.

    // Copies the other scene's geometries, images, effects, materials and
    // layers into this scene's libraries and a copy of its node tree under the
    // node parentID names (the root when there is none). Flag bits: 1 drop
    // repeated geometries, 2 drop repeated materials of the same effect, 4
    // drop repeated images, 8 reuse repeated layer names, 16 drop repeated
    // nodes with their subtree, 32 (without 16) merge a node's children into
    // a same-named child of the node merged into. The other scene is left as
    // it was. An instance whose geometry the other scene never registered
    // keeps that geometry object. False for an empty scene, this scene
    // itself, or when an instance had to be skipped for want of a geometry.
    bool mergeSceneManager(boost::shared_ptr<SceneManager> other, int flags, const std::string& parentID);

    // Library steps of a merge. Each returns the identifiers it renamed:
    // incoming identifier -> identifier here. Renamed images take
    // "__renamed__"; effects and materials "__renamed_" + generateID() + "__";
    // a suffix is added again while the result is still taken.
    // dropRepeated: an image whose identifier exists here is dropped instead.
    std::map<std::string, std::string> mergeImageLibrary(std::vector<boost::shared_ptr<Image>> library,
                                                         bool dropRepeated);
    // An effect whose identifier exists here with the same file name is
    // dropped; with another file name it is renamed.
    std::map<std::string, std::string> mergeEffectLibrary(std::vector<boost::shared_ptr<Effect>> library);
    // Adds copies with their own parameters (the incoming materials are left
    // as they are), pointing to the merged effects and texture images.
    // dropRepeated: a material whose identifier exists here with the same
    // effect is dropped instead of renamed. Raises "SceneUpdate"
    // "MaterialList".
    std::map<std::string, std::string> mergeMaterialLibrary(std::vector<boost::shared_ptr<Material>> library,
                                                            std::map<std::string, std::string> effectMap,
                                                            std::map<std::string, std::string> imageMap,
                                                            bool dropRepeated);

    // Blends every mesh position toward the target's mesh at the same place
    // in identifier order: ratio 1 keeps this scene, 0 gives the target's.
    // The skeleton is fitted to the blended joint positions. Bad input is
    // reported with "DisplayMessageAt" and changes nothing.
    void morph(boost::shared_ptr<SceneManager> target, float ratio);
    // Fits this scene's "JOINT" nodes and the skin of its single controller
    // to the joint points of the joints scene's single mesh (one point per
    // joint, or four: the point and three axis tips). A check that fails is
    // logged and changes nothing.
    void replaceJoints(boost::shared_ptr<SceneManager> jointsScene);
    // Copies the stream values of the other scene's meshes into this scene's
    // meshes at the same place in identifier order, stream by stream of the
    // same semantic, tuple count and stride.
    void replaceSharedStreams(boost::shared_ptr<SceneManager> other);

protected:
    void threadMain();
    void registerEventHandlers();
    void localNewEffectHandler(core::event::Event event);
    void localNewMaterialHandler(core::event::Event event);
    void localMaterialParameterUpdatedHandler(core::event::Event event);
    void localMaterialTechniqueChangedHandler(core::event::Event event);

    // Appends the "JOINT" nodes of the subtree in pre-order, each with the
    // index of its parent in joints when that parent is a "JOINT" node, else -1.
    void transverseSceneForJoints(boost::shared_ptr<Node> node, std::vector<boost::shared_ptr<Node>>& joints,
                                  std::vector<int>& parents);

    core::logger::Logger logger;
    boost::shared_ptr<Node> root;
    boost::shared_ptr<GeometryManager> geometryManager;
    boost::shared_ptr<LayerManager> layerManager;
    float meterUnit;
    UpAxis upAxis;
    std::vector<boost::shared_ptr<Evaluator>> evaluators;
    std::vector<boost::shared_ptr<Image>> images;
    std::vector<boost::shared_ptr<Light>> lights;
    std::vector<boost::shared_ptr<Effect>> effects;
    std::vector<boost::shared_ptr<Material>> materials;
    std::vector<boost::shared_ptr<Camera>> cameras;
    std::vector<boost::shared_ptr<CameraInstance>> cameraInstances;
    std::vector<boost::shared_ptr<PhysicsScene>> instancedPhysicsScenes;
    std::vector<boost::shared_ptr<PhysicsScene>> physicsScenes;
    std::vector<boost::shared_ptr<PhysicsMaterial>> physicsMaterials;
    std::vector<boost::shared_ptr<PhysicsModel>> physicsModels;
    std::vector<boost::shared_ptr<Controller>> controllers;
    std::vector<boost::shared_ptr<Animation>> animations;
    boost::shared_ptr<AnimationManager> animationManager;
    std::string sceneName;
    std::string sceneID;
    boost::shared_ptr<Image> surrounding;
    // The identifier registry: idCounter and usedIDs, guarded by idMutex so
    // that generateID and addID are safe from any thread (the "L_" handlers
    // record identifiers on the delivery thread while a host may be in
    // setAnimationsLibrary, which cannot run under the scene lock). A leaf
    // lock: nothing else is taken while it is held.
    std::uint32_t idCounter;
    std::set<std::string> usedIDs;
    std::mutex idMutex;

    // What the scene thread works on: the controllers, the clock, the locks
    // and the stop flag. Shared with the thread, so that a scene whose last
    // reference is dropped on its own thread (inside a controller or a
    // handler) can be destroyed while that thread finishes its pass.
    boost::shared_ptr<SceneThreadState> threadState;
    boost::thread sceneThread;
    // Serialises stop() so that two stopping threads join once.
    std::mutex stopMutex;

private:
    // Copies node and its subtree under parent; false when an instance was
    // skipped. otherGeometries: the registry of the scene node comes from.
    bool mergeSceneGraph(boost::shared_ptr<Node> parent, boost::shared_ptr<Node> node,
                         const boost::shared_ptr<GeometryManager>& otherGeometries,
                         std::map<std::string, std::string>& geometryMap, std::map<std::string, std::string>& effectMap,
                         std::map<std::string, std::string>& materialMap, std::map<int, int>& layerMap,
                         bool dropRepeated, bool mergeIntoChild);

    // addImage without its event when raiseEvent is false; true when added.
    bool addImageUnlocked(boost::shared_ptr<Image> image, bool raiseEvent);
    void runPass();
    void stopThread(bool destroying);
};

} // namespace scene
} // namespace velmaris
