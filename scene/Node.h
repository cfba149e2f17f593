#pragma once

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "scene/Export.h"
#include "scene/transform/ITransformation.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace core {
namespace event {
class EventManager;
}
} // namespace core

namespace scene {

class SceneManager;
class Camera;
class Light;
namespace detail {
class TransformationEvents;
}

// An element of the scene tree: identifiers, layers, children, the cameras,
// lights, geometry and controller instances placed on it, and its placement
// as translation x rotation x scale.
//
// Always held by boost::shared_ptr. Children, lights and instances are owned;
// the parent, the scene and the cameras are weak. Changes are announced
// through the scene's event manager while the scene lives; a node whose scene
// is gone keeps working as data. No lock of its own: callers beside the scene
// thread serialise with the scene lock.
class VELMARIS_SCENE_API Node : public boost::enable_shared_from_this<Node> {
public:
    // The id is "Node" followed by a process-wide counter.
    explicit Node(boost::shared_ptr<SceneManager> scene);
    // Member-wise: the copy keeps the id and shares children, lights and
    // instances with its source.
    Node(const Node& other) = default;
    Node& operator=(const Node& other) = default;
    virtual ~Node() = default;

    // ---- Identifiers
    std::string getID() const { return id; }
    std::string getSID() const { return sid; }
    std::string getName() const { return name; }
    std::string getType() const { return type; }
    // Both also record the value with the scene (generated ids only).
    void setID(std::string value);
    void setSID(std::string value);
    void setName(std::string value) { name = std::move(value); }
    void setType(std::string value) { type = std::move(value); }

    // ---- Hierarchy
    // Appends the child and makes this node its parent. Refused (silently)
    // without a live scene, and when the child is this node or holds this
    // node in its subtree (by the children lists): a cycle would make every
    // walk of the tree endless. A parent link left behind by removeChild does
    // not count; when it would close a loop of parent links (a former parent
    // hung under the child removed from it), that stale link is cleared.
    void addNode(boost::shared_ptr<Node> child);
    // Erases the first entry holding the child; the child's parent link is
    // left as it was.
    void removeChild(boost::shared_ptr<Node> child);
    unsigned int getChildCount() const { return static_cast<unsigned int>(children.size()); }
    boost::shared_ptr<Node> getChildNode(unsigned int index) const;
    boost::shared_ptr<Node> getParent() const { return parent.lock(); }

    // ---- Instances
    // Cameras are held weakly: the count includes cameras that are gone,
    // for which the getter returns an empty pointer.
    void addInstanceCamera(boost::shared_ptr<Camera> camera);
    boost::shared_ptr<Camera> getInstanceCamera(unsigned int index) const;
    unsigned int getInstanceCameraCount() const { return static_cast<unsigned int>(cameras.size()); }
    // Needs a live scene.
    void addInstanceLight(boost::shared_ptr<Light> light);
    boost::shared_ptr<Light> getInstanceLight(unsigned int index) const;
    unsigned int getInstanceLightCount() const { return static_cast<unsigned int>(lights.size()); }
    void addInstanceGeometry(boost::shared_ptr<InstanceGeometry> instance);
    boost::shared_ptr<InstanceGeometry> getInstanceGeometry(unsigned int index) const;
    unsigned int getInstanceGeometryCount() const { return static_cast<unsigned int>(instanceGeometries.size()); }
    std::vector<boost::shared_ptr<InstanceGeometry>> getInstancedGeometries() const { return instanceGeometries; }
    void removeInstanceGeometry(boost::shared_ptr<InstanceGeometry> instance);
    void addInstanceController(boost::shared_ptr<InstanceController> instance);
    boost::shared_ptr<InstanceController> getInstanceController(unsigned int index) const;
    unsigned int getInstanceControllerCount() const
    {
        return static_cast<unsigned int>(instanceControllers.size());
    }
    std::vector<boost::shared_ptr<InstanceController>> getInstancedControllers() const
    {
        return instanceControllers;
    }

    // ---- Layers (names come from the scene's LayerManager; a name it has
    // not seen is registered with the next free id)
    // Changes the set also without a live scene.
    void addToLayer(int layerId);
    void addToLayer(const std::string& layerName);
    // Needs a live scene.
    void removeFromLayer(int layerId);
    void removeFromLayer(const std::string& layerName);
    bool inLayer(int layerId) const { return layers.count(layerId) != 0; }
    bool inLayer(const std::string& layerName) const;
    std::set<int> getLayers() const { return layers; }
    std::string getLayerName(int layerId) const;
    const std::set<std::string> getLayersNames() const;
    // Layer 0 is the hidden layer.
    bool isVisible() const { return !inLayer(0); }
    void setVisible(bool visible);

    // Binds the material to the symbol of one primitive of one instance,
    // indexed over the instance geometries followed by the instance
    // geometries of the instance controllers.
    void setMaterial(boost::shared_ptr<Material> material, unsigned int instanceIndex, unsigned int primitiveIndex);
    bool needsUpdate() const { return false; }

    // ---- Transformation state. Each change recomputes the local matrix and
    // raises "NodeTransformationUpdate" (id, local matrix) then "SceneUpdate".
    void setTranslation(Eigen::Translation3f value);
    Eigen::Translation3f getTranslation() const { return translation; }
    // In the parent's frame.
    void addTranslation(float x, float y, float z);
    void addTranslation(Eigen::Vector3f value);
    // Along the node's own rotated axes, each step scaled by its scale.
    void move(float x, float y, float z);
    void move(Eigen::Vector3f value);
    // All sixteen elements are kept.
    void setRotation(Eigen::Matrix4f value);
    void setRotation(Eigen::Transform<float, 3, Eigen::Affine> value);
    Eigen::Matrix4f getRotation() const { return rotation; }
    // Multiplies the rotation by m on the right and renormalises its columns.
    // A matrix that leaves a column without length leaves the rotation as it
    // was.
    void rotate(Eigen::Matrix3f m);
    void addRotation(Eigen::Matrix3f m);
    // Both set the scale; neither multiplies.
    void setScale(Eigen::Vector3f value);
    void scale(Eigen::Vector3f value);
    Eigen::Vector3f getScale() const { return scaleFactors; }
    // Translation and normalised rotation from m; the scale in m is dropped
    // and the node keeps its own.
    void setTransformations(Eigen::Matrix4f m);
    void setTransformations(Eigen::Translation3f t, Eigen::Matrix4f r);
    // The local matrix.
    const Eigen::Matrix4f& getTransformations() const { return transformations; }
    // Moves the node by m's translation (in the parent's frame) and multiplies
    // the rotation by m's linear part on the right.
    void addTransformation(Eigen::Matrix4f m);
    // Applies one element onto the state so far and records it.
    void addTransformation(boost::shared_ptr<ITransformation> element);
    std::vector<boost::shared_ptr<ITransformation>> getOriginalTransformations() const
    {
        return originalTransformations;
    }
    // Nothing is applied.
    void setOriginalTransformations(std::vector<boost::shared_ptr<ITransformation>> elements)
    {
        originalTransformations = std::move(elements);
        treeChanged();
    }
    // World matrix: the ancestors' local matrices times this one.
    Eigen::Matrix4f getCombinedTransformations() const;
    Eigen::Matrix4f getCombinedRotations() const;
    // World bounding volume of the subtree: the eight corners of each
    // instance's box in world coordinates, a node without geometry counting
    // with its world origin.
    Eigen::Vector3f getBVMin() const;
    Eigen::Vector3f getBVMax() const;
    Eigen::Vector3f getBVCenter() const;

protected:
    static std::string generateID();
    void triggerTopologyUpdate();
    void triggerTransformationUpdate();

private:
    friend class AnimationManager;

    // Counts changes of any node's children, id or original transformations
    // (and assignments of whole nodes), so the player knows when what it
    // prepared from the tree is out of date.
    static unsigned long getTreeRevision() { return treeRevision.load(std::memory_order_acquire); }
    static void treeChanged() { treeRevision.fetch_add(1, std::memory_order_acq_rel); }
    // Assigning a node changes what it holds in place: the member's
    // assignment counts that as a change of the tree.
    struct TreeChangeOnAssign {
        TreeChangeOnAssign() = default;
        TreeChangeOnAssign(const TreeChangeOnAssign&) = default;
        TreeChangeOnAssign& operator=(const TreeChangeOnAssign&)
        {
            treeChanged();
            return *this;
        }
    };

    // setTransformations(m), then setScale(s): the player's write of a node
    // on each tick. `scene` is the player's scene, held for the tick, and
    // `events` raises through that scene's event manager as the player found
    // it. While the node belongs to that scene and the manager is still the
    // scene's, the node looks neither up again; when nobody listens to the
    // transformation events, the placement between the two steps is never
    // seen and only the final local matrix is computed.
    // unitColumns: the player composed m from finite rotations and
    // translations only, so its columns have unit length within rounding:
    // they are taken as they are instead of divided by their lengths again.
    void writeAnimatedPlacement(const Eigen::Matrix4f& m, const Eigen::Vector3f& s, bool unitColumns,
                                const boost::shared_ptr<SceneManager>& scene, detail::TransformationEvents& events);
    bool belongsTo(const boost::shared_ptr<SceneManager>& scene) const;
    // Asks for the memory writeAnimatedPlacement reads and writes, ahead of
    // the call.
    void prefetch() const
    {
#if defined(__GNUC__)
        const char* placement = reinterpret_cast<const char*>(&translation);
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(placement + 64 * line, 1);
        __builtin_prefetch(&sceneManager);
#endif
    }
    // The first two steps of setTransformations(m).
    void placeFrom(const Eigen::Matrix4f& m);
    // placeFrom for a matrix whose upper 3x3 block is finite and has
    // columns of unit length.
    void placeFromUnitColumns(const Eigen::Matrix4f& m);
    void updateLocalMatrix();
    // Raises the two transformation events, each only when someone may
    // receive it.
    void announceTransformation(core::event::EventManager& manager) const;
    boost::shared_ptr<core::event::EventManager> sceneEventManager() const;
    void triggerPlain(const std::string& eventType, const std::string& data) const;
    // The product of one matrix member over the ancestors and this node.
    Eigen::Matrix4f combinedFromRoot(Eigen::Matrix4f Node::*local) const;
    // The instance geometries, then those of the instance controllers;
    // entries may be empty.
    std::vector<boost::shared_ptr<InstanceGeometry>> combinedInstances() const;
    bool wouldMakeCycle(const Node* child) const;
    void dropStaleParentLinkTo(const Node* child);
    // Local bounding box of the instances in world coordinates; false
    // without any geometry.
    bool ownWorldBox(Eigen::Vector3f& min, Eigen::Vector3f& max) const;
    void subtreeBox(Eigen::Vector3f& min, Eigen::Vector3f& max) const;

    std::string id;
    std::string sid;
    std::string name;
    std::string type;
    std::set<int> layers;
    boost::weak_ptr<SceneManager> sceneManager;
    boost::weak_ptr<Node> parent;
    std::vector<boost::shared_ptr<Node>> children;
    std::vector<boost::weak_ptr<Camera>> cameras;
    std::vector<boost::shared_ptr<Light>> lights;
    std::vector<boost::shared_ptr<InstanceGeometry>> instanceGeometries;
    std::vector<boost::shared_ptr<InstanceController>> instanceControllers;
    Eigen::Translation3f translation;
    Eigen::Matrix4f rotation;
    Eigen::Vector3f scaleFactors;
    Eigen::Matrix4f transformations;
    std::vector<boost::shared_ptr<ITransformation>> originalTransformations;

    TreeChangeOnAssign treeChangeOnAssign;

    // Behind the generated ids; nodes may be made on several threads.
    static std::atomic<unsigned int> seqID;
    static std::atomic<unsigned long> treeRevision;
};

} // namespace scene
} // namespace velmaris
