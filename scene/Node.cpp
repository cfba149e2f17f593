/*
 * Keeps one place in the scene tree: a local matrix built from a translation, a rotation and scale
 * factors, plus the children, cameras, lights, geometries and controllers under it. A change to
 * one of the three parts rebuilds the local matrix first and then announces it through the scene's
 * event manager. World matrices are not stored but multiplied along the parent links on request,
 * while the cycle check and the bounding boxes walk the children lists. The scene is held weakly:
 * once it is gone no events are raised, and addNode and addInstanceLight do nothing.
 */
#include "scene/Node.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/event/Event.h"
#include "core/event/EventManager.h"
#include "core/utils/Matrix.h"
#include "scene/Camera.h"
#include "scene/Events.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/Light.h"
#include "scene/geometry/Mesh.h"
#include "scene/SceneManager.h"
#include "scene/detail/TransformationEvents.h"
#include "scene/transform/detail/ElementTransform.h"

namespace velmaris {
namespace scene {

using core::event::Event;
using core::event::EventData;
using core::event::EventType;

namespace {

// Divides each column by its length; false, and m unchanged, when a column
// has no usable length.
bool normaliseColumns(Eigen::Matrix3f& m)
{
    // Filled aside and copied at the end, because a bad third column may turn up after two good
    // ones have been divided.
    Eigen::Matrix3f out;
    for (int c = 0; c < 3; ++c) {
        const float length = m.col(c).norm();
        // Written as a negated comparison so that NaN fails as well as zero. A column (0, 3, 4)
        // has length 5 and becomes (0, 0.6, 0.8).
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
        out.col(c) = m.col(c) / length;
    }
    m = out;
    return true;
}
} // namespace

// Shared by the nodes of all scenes and atomic, so nodes made on different threads get different
// numbers.
std::atomic<unsigned int> Node::seqID{0};
std::atomic<unsigned long> Node::treeRevision{0};

Node::Node(boost::shared_ptr<SceneManager> scene)
    : id(generateID()), sceneManager(scene), translation(0.0f, 0.0f, 0.0f), rotation(Eigen::Matrix4f::Identity()),
      scaleFactors(1.0f, 1.0f, 1.0f), transformations(Eigen::Matrix4f::Identity())
{
}

std::string Node::generateID()
{
    // fetch_add returns the value before the increment, so the first node is "Node0". The
    // constructor does not register this name with the scene; setID does register the one it is
    // given.
    return "Node" + std::to_string(seqID.fetch_add(1));
}

// ---------------------------------------------------------------- events

boost::shared_ptr<core::event::EventManager> Node::sceneEventManager() const
{
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    return scene ? scene->getEventManager() : boost::shared_ptr<core::event::EventManager>();
}

void Node::triggerPlain(const std::string& eventType, const std::string& data) const
{
    boost::shared_ptr<core::event::EventManager> manager = sceneEventManager();
    if (manager)
        manager->triggerEvent(eventType, data);
}

void Node::triggerTopologyUpdate()
{
    boost::shared_ptr<core::event::EventManager> manager = sceneEventManager();
    if (manager)
        manager->triggerEvent(Event(EventType(events::kSceneTopologyUpdate), EventData(""), ""));
}

// ---------------------------------------------------------------- identifiers

void Node::setID(std::string value)
{
    id = std::move(value);
    treeChanged();
    // The new identifier is kept even when the scene is gone; only the registration is skipped.
    if (boost::shared_ptr<SceneManager> scene = sceneManager.lock())
        scene->addID(id);
}

void Node::setSID(std::string value)
{
    sid = std::move(value);
    if (boost::shared_ptr<SceneManager> scene = sceneManager.lock())
        scene->addID(sid);
}

// ---------------------------------------------------------------- hierarchy

bool Node::wouldMakeCycle(const Node* child) const
{
    // A node cannot be its own child. Otherwise the walk below starts at the child and looks for
    // this node among its descendants: with A over B over C, adding A under C finds C in B's list
    // and is refused.
    if (child == this)
        return true;
    // By the children lists alone: a child may hang under several nodes, and
    // removeChild leaves the parent link behind, so the parent links neither
    // show every path nor only real ones.
    std::vector<const Node*> stack(1, child);
    std::unordered_set<const Node*> seen;
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        // A node reachable by several paths is expanded once, which also bounds the walk.
        if (!seen.insert(n).second)
            continue;
        for (const boost::shared_ptr<Node>& c : n->children) {
            if (c.get() == this)
                return true;
            stack.push_back(c.get());
        }
    }
    return false;
}

void Node::dropStaleParentLinkTo(const Node* child)
{
    // The parent links must stay a chain: getCombinedTransformations walks
    // them. If they lead from here up to the child, making the child's parent
    // this node would close a loop. The children lists do not hold this node
    // under the child (wouldMakeCycle), so some link on that way is one that
    // removeChild left behind; the first of those is cleared.
    std::vector<Node*> way(1, this);
    // Example: P drops its child C, and C then adopts P. C's parent link still leads to P although
    // P no longer lists C, so it is cleared here before P's parent becomes C.
    for (boost::shared_ptr<Node> a = parent.lock(); a; a = a->parent.lock()) {
        if (a.get() == child) {
            for (std::size_t i = 0; i < way.size(); ++i) {
                // The node one step up the chain; for the last entry that is the child itself,
                // which is never pushed onto the list.
                const Node* above = i + 1 < way.size() ? way[i + 1] : child;
                const std::vector<boost::shared_ptr<Node>>& list = above->children;
                const bool listed = std::any_of(list.begin(), list.end(),
                                                [&](const boost::shared_ptr<Node>& c) { return c.get() == way[i]; });
                if (!listed) {
                    way[i]->parent.reset();
                    return;
                }
            }
            return;
        }
        way.push_back(a.get());
    }
}

void Node::addNode(boost::shared_ptr<Node> child)
{
    if (!child)
        return;
    if (!sceneManager.lock())
        return;
    boost::weak_ptr<Node> self = weak_from_this();
    // A node outside a shared_ptr cannot be anyone's parent.
    if (self.expired() || wouldMakeCycle(child.get()))
        return;
    // Must run before the child's parent link is set below, or the links would form a ring and
    // combinedFromRoot would never end.
    dropStaleParentLinkTo(child.get());
    // A child that already hangs under another node stays in that node's list; only its single
    // parent link moves here.
    children.push_back(child);
    child->parent = self;
    treeChanged();
    // Comes after the link is set, so a listener that asks the child for its world matrix gets the
    // one under its new parent.
    child->triggerTransformationUpdate();
    triggerPlain(events::kNodeNewChild, id + "," + child->id);
    triggerTopologyUpdate();
}

void Node::removeChild(boost::shared_ptr<Node> child)
{
    if (!child)
        return;
    // Takes out the first matching entry only; a child that is not listed leaves the tree
    // untouched and raises nothing.
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    children.erase(it);
    treeChanged();
    triggerTopologyUpdate();
}

boost::shared_ptr<Node> Node::getChildNode(unsigned int index) const
{
    return index < children.size() ? children[index] : boost::shared_ptr<Node>();
}

// ---------------------------------------------------------------- instances

void Node::addInstanceCamera(boost::shared_ptr<Camera> camera)
{
    if (camera)
        cameras.push_back(camera);
}

boost::shared_ptr<Camera> Node::getInstanceCamera(unsigned int index) const
{
    // Cameras are held weakly, so a valid index also gives an empty pointer once the camera is
    // gone. Its slot stays, which keeps the indices of the others.
    return index < cameras.size() ? cameras[index].lock() : boost::shared_ptr<Camera>();
}

void Node::addInstanceLight(boost::shared_ptr<Light> light)
{
    // Without a live scene the light is not even stored, unlike cameras, geometries and
    // controllers.
    if (!light || !sceneManager.lock())
        return;
    lights.push_back(light);
    triggerPlain(events::kNodeAddedLight, id + "," + light->getID());
}

boost::shared_ptr<Light> Node::getInstanceLight(unsigned int index) const
{
    return index < lights.size() ? lights[index] : boost::shared_ptr<Light>();
}

void Node::addInstanceGeometry(boost::shared_ptr<InstanceGeometry> instance)
{
    if (instance)
        instanceGeometries.push_back(instance);
}

boost::shared_ptr<InstanceGeometry> Node::getInstanceGeometry(unsigned int index) const
{
    return index < instanceGeometries.size() ? instanceGeometries[index] : boost::shared_ptr<InstanceGeometry>();
}

void Node::removeInstanceGeometry(boost::shared_ptr<InstanceGeometry> instance)
{
    if (!instance)
        return;
    auto it = std::find(instanceGeometries.begin(), instanceGeometries.end(), instance);
    if (it != instanceGeometries.end())
        instanceGeometries.erase(it);
}

void Node::addInstanceController(boost::shared_ptr<InstanceController> instance)
{
    if (instance)
        instanceControllers.push_back(instance);
}

boost::shared_ptr<InstanceController> Node::getInstanceController(unsigned int index) const
{
    return index < instanceControllers.size() ? instanceControllers[index] : boost::shared_ptr<InstanceController>();
}

std::vector<boost::shared_ptr<InstanceGeometry>> Node::combinedInstances() const
{
    std::vector<boost::shared_ptr<InstanceGeometry>> list = instanceGeometries;
    // Controllers follow the plain geometry instances: with two geometries and one controller,
    // index 2 is the controller's instance. An empty controller still takes a slot, so the indices
    // after it do not shift.
    for (const boost::shared_ptr<InstanceController>& controller : instanceControllers)
        list.push_back(controller ? controller->getInstanceGeometry() : boost::shared_ptr<InstanceGeometry>());
    return list;
}

void Node::setMaterial(boost::shared_ptr<Material> material, unsigned int instanceIndex, unsigned int primitiveIndex)
{
    // instanceIndex counts in this joined list, not in instanceGeometries alone.
    const std::vector<boost::shared_ptr<InstanceGeometry>> list = combinedInstances();
    if (!material || instanceIndex >= list.size())
        return;
    // An entry without instance or geometry binds nothing.
    const boost::shared_ptr<InstanceGeometry>& instance = list[instanceIndex];
    boost::shared_ptr<IGeometry> geometry = instance ? instance->getGeometry() : boost::shared_ptr<IGeometry>();
    if (geometry && geometry->getType() == IGeometry::MESH) {
        boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometry);
        boost::shared_ptr<IMeshPrimitive> primitive = mesh ? mesh->getPrimitive(primitiveIndex)
                                                           : boost::shared_ptr<IMeshPrimitive>();
        // The binding goes by symbol, so other primitives of this instance that name the same
        // symbol change with it.
        if (primitive)
            instance->setMaterial(primitive->getMaterialSymbol(), material);
    }
    // Sent once the material and instance index are accepted, whether or not a primitive was
    // found. Node "Node4", instance 0, primitive 1 and material "red" give "Node4,0,1,red".
    triggerPlain(events::kNodeMaterialChanged, id + "," + std::to_string(instanceIndex) + "," +
                                                     std::to_string(primitiveIndex) + "," + material->getMaterialID());
}

// ---------------------------------------------------------------- layers

void Node::addToLayer(int layerId)
{
    // Membership is recorded before the scene is looked up, so it holds without one; only the
    // event needs the scene.
    layers.insert(layerId);
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (scene && scene->getLayerManager())
        triggerPlain(events::kNodeAddedLayer, id + "," + scene->getLayerManager()->getLayerName(layerId));
}

void Node::addToLayer(const std::string& layerName)
{
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (scene && scene->getLayerManager())
        addToLayer(scene->getLayerManager()->getLayerID(layerName));
}

void Node::removeFromLayer(int layerId)
{
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene || !scene->getLayerManager())
        return;
    // Erasing a layer the node is not in changes nothing, but the event below is still raised.
    layers.erase(layerId);
    triggerPlain(events::kNodeRemovedLayer, id + "," + scene->getLayerManager()->getLayerName(layerId));
}

void Node::removeFromLayer(const std::string& layerName)
{
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (scene && scene->getLayerManager())
        removeFromLayer(scene->getLayerManager()->getLayerID(layerName));
}

bool Node::inLayer(const std::string& layerName) const
{
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene || !scene->getLayerManager())
        return false;
    // getLayerID adds a name it does not know, so asking about a new layer also creates it in the
    // scene's manager.
    return inLayer(scene->getLayerManager()->getLayerID(layerName));
}

std::string Node::getLayerName(int layerId) const
{
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene || !scene->getLayerManager())
        return std::string();
    return scene->getLayerManager()->getLayerName(layerId);
}

const std::set<std::string> Node::getLayersNames() const
{
    std::set<std::string> names;
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene || !scene->getLayerManager())
        return names;
    // Layer numbers without a name yield an empty string, and the set folds several of them into
    // one entry.
    for (int layerId : layers)
        names.insert(scene->getLayerManager()->getLayerName(layerId));
    return names;
}

void Node::setVisible(bool visible)
{
    // Layer 0 is "hidden", the first one LayerManager adds, so showing a node means leaving that
    // layer.
    if (visible)
        removeFromLayer(0);
    else
        addToLayer(0);
}

// ---------------------------------------------------------------- transformation state

namespace {
// Strings made once: hasListeners takes a std::string, and these are asked
// for on every transformation change.
const std::string& transformationEvent()
{
    static const std::string type(events::kNodeTransformationUpdate);
    return type;
}

const std::string& sceneUpdateEvent()
{
    static const std::string type(events::kSceneUpdate);
    return type;
}
} // namespace

inline void Node::updateLocalMatrix()
{
    // T o R o S written element by element, straight into the local matrix:
    // the same products and sums as the block expressions, without
    // temporaries.
    const float* r = rotation.data();
    float* out = transformations.data();
    // Eigen stores by column, so element (row, c) sits at 4 * c + row. Scaling on the right
    // multiplies whole columns, here the upper three elements of each.
    for (int c = 0; c < 3; ++c) {
        const float s = scaleFactors[c];
        out[4 * c + 0] = r[4 * c + 0] * s;
        out[4 * c + 1] = r[4 * c + 1] * s;
        out[4 * c + 2] = r[4 * c + 2] * s;
        out[4 * c + 3] = 0.0f;
    }
    // The rotation matrix may carry a translation column of its own; it is added unscaled.
    // Translation (1, 0, 0) and a rotation column (0, 2, 0) place the node at (1, 2, 0).
    out[12] = translation.x() + r[12];
    out[13] = translation.y() + r[13];
    out[14] = translation.z() + r[14];
    out[15] = 1.0f;
}

void Node::announceTransformation(core::event::EventManager& manager) const
{
    // Without a listener the event would reach no one; with one, the matrix
    // text is written only if a listener reads that far.
    if (manager.hasListeners(transformationEvent())) {
        manager.triggerEvent(
            Event(EventType(transformationEvent()), EventData(id, core::utils::Matrix(transformations.data())), ""));
    }
    if (manager.hasListeners(sceneUpdateEvent()))
        manager.triggerEvent(Event(EventType(sceneUpdateEvent()), EventData(""), ""));
}

void Node::triggerTransformationUpdate()
{
    // Done before the event manager is looked up, so the local matrix is current even for a node
    // without a scene.
    updateLocalMatrix();
    boost::shared_ptr<core::event::EventManager> manager = sceneEventManager();
    if (manager)
        announceTransformation(*manager);
}

inline bool Node::belongsTo(const boost::shared_ptr<SceneManager>& scene) const
{
    // Compares ownership of the two pointers without locking the weak one. An empty scene never
    // matches.
    return scene && !sceneManager.owner_before(scene) && !scene.owner_before(sceneManager);
}

void Node::writeAnimatedPlacement(const Eigen::Matrix4f& m, const Eigen::Vector3f& s, bool unitColumns,
                                  const boost::shared_ptr<SceneManager>& scene, detail::TransformationEvents& events)
{
    // The caller vouches for unitColumns; the short path does not check the columns.
    if (unitColumns)
        placeFromUnitColumns(m);
    else
        placeFrom(m);
    // The node's own look-ups would find this scene alive (the caller holds
    // it) and this manager.
    const bool sameLookUps = belongsTo(scene) && scene->isEventManager(events.getManager().get());
    // The given manager is not the one this node would find, so the events go through the node's
    // own look-up, one for each of the two steps.
    if (!sameLookUps) {
        // As setTransformations(m), then setScale(s).
        triggerTransformationUpdate();
        scaleFactors = s;
        triggerTransformationUpdate();
        return;
    }
    // Listeners get the same two matrices as on the slow path: the new placement with the old
    // scale, then with the new one.
    if (events.heard()) {
        updateLocalMatrix();
        events.announce(id, transformations);
        scaleFactors = s;
        updateLocalMatrix();
        events.announce(id, transformations);
        return;
    }
    // With no one listening, the matrix between the two steps would never be seen, so one rebuild
    // is enough.
    scaleFactors = s;
    updateLocalMatrix();
}

void Node::setTranslation(Eigen::Translation3f value)
{
    translation = value;
    triggerTransformationUpdate();
}

void Node::addTranslation(float x, float y, float z)
{
    addTranslation(Eigen::Vector3f(x, y, z));
}

void Node::addTranslation(Eigen::Vector3f value)
{
    translation.vector() += value;
    triggerTransformationUpdate();
}

void Node::move(float x, float y, float z)
{
    move(Eigen::Vector3f(x, y, z));
}

void Node::move(Eigen::Vector3f value)
{
    // S o R applied to the point: the step follows the node's rotated axes
    // and its scale.
    const Eigen::Matrix3f s = scaleFactors.asDiagonal();
    // The rotation's own translation column adds to the step, even for a zero value. With a
    // quarter turn about z and scale (2, 1, 1), a step of (0, 1, 0) turns to (-1, 0, 0) and moves
    // the node by (-2, 0, 0).
    translation.vector() += s * (rotation.topLeftCorner<3, 3>() * value) + s * rotation.block<3, 1>(0, 3);
    triggerTransformationUpdate();
}

void Node::setRotation(Eigen::Matrix4f value)
{
    // Stored whole, without normalising. A translation column in it shifts the node; its last row
    // does not reach the local matrix but does enter getCombinedRotations.
    rotation = value;
    triggerTransformationUpdate();
}

void Node::setRotation(Eigen::Transform<float, 3, Eigen::Affine> value)
{
    rotation = value.matrix();
    triggerTransformationUpdate();
}

void Node::rotate(Eigen::Matrix3f m)
{
    // Multiplied on the right, so the turn is about the node's own axes. Normalising the columns
    // keeps repeated turns from building up a scale; if a column has no usable length the old
    // rotation stays, though the update is still announced.
    Eigen::Matrix3f product = rotation.topLeftCorner<3, 3>() * m;
    if (normaliseColumns(product))
        rotation.topLeftCorner<3, 3>() = product;
    triggerTransformationUpdate();
}

void Node::addRotation(Eigen::Matrix3f m)
{
    rotate(m);
}

void Node::setScale(Eigen::Vector3f value)
{
    scaleFactors = value;
    triggerTransformationUpdate();
}

void Node::scale(Eigen::Vector3f value)
{
    // Replaces the factors as setScale does; it does not multiply them.
    setScale(value);
}

inline void Node::placeFrom(const Eigen::Matrix4f& m)
{
    // Taken before the columns are checked, so a matrix with an unusable column still moves the
    // node and leaves only its rotation as it was.
    translation.vector() = m.block<3, 1>(0, 3);
    // As normaliseColumns on the upper 3x3 block, read in place. The player
    // does this for every node on every tick: the three square roots and the
    // divisions of a column go four lanes at a time where the processor has
    // them (each lane rounds as the single operation does).
#if defined(__SSE2__)
    alignas(16) float length[4];
    // The fourth lane has no column to measure; 1 merely fills it.
    _mm_store_ps(length, _mm_sqrt_ps(_mm_setr_ps(m.block<3, 1>(0, 0).squaredNorm(), m.block<3, 1>(0, 1).squaredNorm(),
                                                 m.block<3, 1>(0, 2).squaredNorm(), 1.0f)));
    // All three lengths are tested before the first write, so the rotation is replaced whole or
    // not at all.
    for (int c = 0; c < 3; ++c)
        if (!(length[c] > 0.0f) || !std::isfinite(length[c]))
            return;
    // Lanes 0 to 2 of each column take the quotient; lane 3 (the last row)
    // keeps the rotation's own element.
    const __m128 upper = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    float* out = rotation.data();
    for (int c = 0; c < 3; ++c) {
        const __m128 quotient = _mm_div_ps(_mm_loadu_ps(m.data() + 4 * c), _mm_set1_ps(length[c]));
        const __m128 kept = _mm_loadu_ps(out + 4 * c);
        // Joins the quotient in lanes 0 to 2 with the old value in lane 3, so a four-lane store
        // leaves the last row as it was.
        _mm_storeu_ps(out + 4 * c, _mm_or_ps(_mm_and_ps(upper, quotient), _mm_andnot_ps(upper, kept)));
    }
#else
    float length[3];
    for (int c = 0; c < 3; ++c) {
        length[c] = m.block<3, 1>(0, c).norm();
        if (!(length[c] > 0.0f) || !std::isfinite(length[c]))
            return;
    }
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            rotation(r, c) = m(r, c) / length[c];
#endif
}

inline void Node::placeFromUnitColumns(const Eigen::Matrix4f& m)
{
    const float* in = m.data();
    translation.vector() = m.block<3, 1>(0, 3);
    float* out = rotation.data();
    // Gives what placeFrom gives for columns of length 1, without roots or divisions. A zero or
    // NaN column would be stored as it is.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[4 * c + r] = in[4 * c + r];
}

void Node::setTransformations(Eigen::Matrix4f m)
{
    // Any scale in m is divided out and dropped, and the node's own factors stay: columns of
    // length 2 on a node scaled by 3 give a local matrix scaled by 3.
    placeFrom(m);
    triggerTransformationUpdate();
}

void Node::setTransformations(Eigen::Translation3f t, Eigen::Matrix4f r)
{
    translation = t;
    rotation = r;
    triggerTransformationUpdate();
}

void Node::addTransformation(Eigen::Matrix4f m)
{
    // The translation of m enters once, in the parent's frame; the rotation
    // keeps its own translation column.
    translation.vector() += m.block<3, 1>(0, 3);
    // The columns are not normalised, so a scale in m stays in the rotation and acts together with
    // scaleFactors. Eigen evaluates the product into a temporary, so reading and writing the same
    // block is fine.
    rotation.topLeftCorner<3, 3>() = rotation.topLeftCorner<3, 3>() * m.topLeftCorner<3, 3>();
    rotation.row(3) << 0.0f, 0.0f, 0.0f, 1.0f;
    triggerTransformationUpdate();
}

void Node::addTransformation(boost::shared_ptr<ITransformation> element)
{
    if (!element)
        return;
    const ElementTransform step = transformOf(*element);
    const Eigen::Matrix4f& m = step.matrix;
    if (step.parts == ElementTransform::WHOLE) {
        // Moved along the node's axes, then turned and scaled by the rotation
        // and the diagonal of the scaling that make up m.
        move(Eigen::Vector3f(m.block<3, 1>(0, 3)));
        // The move above has to come first, because it uses the rotation and scale from before
        // this element. The factors found here then replace the old ones rather than multiply
        // them.
        Eigen::Matrix3f rot, scl;
        Eigen::Affine3f(m).computeRotationScaling(&rot, &scl);
        rotate(rot);
        scaleFactors = scl.diagonal();
        triggerTransformationUpdate();
    } else if (step.parts == ElementTransform::TRANSLATION) {
        move(Eigen::Vector3f(m.block<3, 1>(0, 3)));
    } else if (step.parts == ElementTransform::ROTATION) {
        rotate(Eigen::Matrix3f(m.topLeftCorner<3, 3>()));
    } else if (step.parts == ElementTransform::SCALE) {
        scaleFactors = m.diagonal().head<3>();
        triggerTransformationUpdate();
    }
    // The element is kept as given, next to its effect on the three parts, which cannot be taken
    // apart again.
    originalTransformations.push_back(element);
    treeChanged();
}

Eigen::Matrix4f Node::combinedFromRoot(Eigen::Matrix4f Node::*local) const
{
    // Multiplied from the root down, as parent world x local at each level.
    std::vector<boost::shared_ptr<Node>> ancestors;
    // The owning pointers collected here keep the ancestors alive while their matrices are read.
    for (boost::shared_ptr<Node> p = parent.lock(); p; p = p->parent.lock())
        ancestors.push_back(p);
    if (ancestors.empty())
        return this->*local;
    // The list runs from the parent upwards, so its last entry is the root. With root R and parent
    // P the result is R * P * local.
    Eigen::Matrix4f world = ancestors.back().get()->*local;
    for (auto it = ancestors.rbegin() + 1; it != ancestors.rend(); ++it)
        world = world * (it->get()->*local);
    return world * (this->*local);
}

Eigen::Matrix4f Node::getCombinedTransformations() const
{
    return combinedFromRoot(&Node::transformations);
}

Eigen::Matrix4f Node::getCombinedRotations() const
{
    // Multiplies the rotation matrices alone, so node translations and scale factors are left out.
    return combinedFromRoot(&Node::rotation);
}

bool Node::ownWorldBox(Eigen::Vector3f& min, Eigen::Vector3f& max) const
{
    bool found = false;
    Eigen::Matrix4f world;
    for (const boost::shared_ptr<InstanceGeometry>& instance : combinedInstances()) {
        boost::shared_ptr<IGeometry> geometry = instance ? instance->getGeometry() : boost::shared_ptr<IGeometry>();
        if (!geometry)
            continue;
        // The world matrix is worked out at the first geometry only, so nodes without geometry
        // skip the walk up the parents.
        if (!found)
            world = getCombinedTransformations();
        const Eigen::Vector3f lo = geometry->getBVMin();
        const Eigen::Vector3f hi = geometry->getBVMax();
        // Every corner: under rotation any of them may be the extreme one.
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of the corner number picks one axis: corner 5, binary 101, takes the high
            // x, the low y and the high z.
            const Eigen::Vector4f p((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(),
                                    (corner & 4) ? hi.z() : lo.z(), 1.0f);
            const Eigen::Vector3f q = (world * p).head<3>();
            if (!found) {
                // The first corner starts both bounds, so no artificial start value can leak into
                // the box. Without geometry the arguments stay unset and the caller must fill
                // them.
                min = max = q;
                found = true;
            } else {
                min = min.cwiseMin(q);
                max = max.cwiseMax(q);
            }
        }
    }
    return found;
}

void Node::subtreeBox(Eigen::Vector3f& min, Eigen::Vector3f& max) const
{
    // A node without geometry counts as a point at its world origin, so an empty group away from
    // its children still stretches the box.
    if (!ownWorldBox(min, max))
        min = max = (getCombinedTransformations() * Eigen::Vector4f(0.0f, 0.0f, 0.0f, 1.0f)).head<3>();
    for (const boost::shared_ptr<Node>& child : children) {
        Eigen::Vector3f childMin, childMax;
        // The child's box is already in world space, through its own parent link, so the bounds
        // merge directly.
        child->subtreeBox(childMin, childMax);
        min = min.cwiseMin(childMin);
        max = max.cwiseMax(childMax);
    }
}

Eigen::Vector3f Node::getBVMin() const
{
    Eigen::Vector3f min, max;
    // Nothing is cached: each of the three box getters walks the whole subtree again, so asking
    // for both bounds costs two walks.
    subtreeBox(min, max);
    return min;
}

Eigen::Vector3f Node::getBVMax() const
{
    Eigen::Vector3f min, max;
    subtreeBox(min, max);
    return max;
}

Eigen::Vector3f Node::getBVCenter() const
{
    Eigen::Vector3f min, max;
    subtreeBox(min, max);
    // The middle of the box, not an average of the nodes: bounds of 0 and 10 on an axis give 5
    // however the content is spread.
    return (min + max) * 0.5f;
}

} // namespace scene
} // namespace velmaris
